// The program's process: the toolkit's start, the display test, the previous-instance test and the
// mouse cursor.
#pragma once

// True when a display can be reached (a platform is named in QT_QPA_PLATFORM, or DISPLAY or
// WAYLAND_DISPLAY is set). Call before app_start: without a display the toolkit would abort.
bool display_available();

// Starts the toolkit once per process (later calls do nothing and return true); argc and argv must
// live as long as the process. False when it cannot start.
bool app_start(int& argc, char** argv);

// True when another copy of the program is running: the first copy holds a lock on the file
// "shelflog.lock" in $XDG_RUNTIME_DIR (or the temporary directory) for as long as it runs. The answer
// is decided once, at the first call, and kept.
bool previous_instance();

// The mouse cursor over the program's windows. set_cursor returns the one it replaces, so that the
// caller can put it back: old = set_cursor(CURSOR_WAIT); ...; set_cursor(old).
enum Cursor : int { CURSOR_ARROW = 0, CURSOR_WAIT = 1 };
Cursor set_cursor(Cursor cursor);
Cursor current_cursor();
