// Putting the session's state back as a process finds it when it starts. The program never calls
// this: a process runs the program once. Tests that run one after another in one process call it
// between them, so that nothing one of them left behind (a catalogue, the grid's view and font, a
// window pointer) reaches the next.
#pragma once

// Closes the catalogue handle (without a message) and forgets its name; the grid's counters, view,
// colours, font and window, the Modify and Delete openers, the dialogs' command handler and the
// shown-dialog flag, the program's windows and the pictures already reported all go back to their
// start values.
void Session_Reset_State();
