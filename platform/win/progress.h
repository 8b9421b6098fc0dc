// A progress box for long work on the window's thread (a report being drawn): it shows how far the
// work is, keeps the program's windows painting, and offers Cancel. It is modal: the other windows
// take no input while it stands, so the work it shows cannot be overtaken by a command.
#pragma once

#include "platform/win/window.h"

struct ProgressBox;

// Opens the box owned by `owner`, with `caption`; it appears only once the work has lasted a
// moment, so that short work shows nothing.
ProgressBox* progress_open(Window* owner, const char* caption, int total);
// Shows "`unit` done of total" (e.g. "Page 3 of 12") and lets the windows paint. False once the
// user has pressed Cancel (or closed the box).
bool progress_step(ProgressBox* box, const char* unit, int done, int total);
void progress_close(ProgressBox* box);

// Test seams: the user presses Cancel at the step that shows `done` (0 = never), and the steps shown
// since.
void progress_cancel_at(int done);
int progress_steps_shown();
