// Putting the features' state back as a process finds it when it starts, with the session's under
// it (see session/session_state.h): never called by the program, called by tests between tests
// that share one process.
#pragma once

// The session's state, and the Open dialog's filters, the New dialog's text, the last quick search,
// the exit answer, the font settings and the statistics already tallied.
void Features_Reset_State();
