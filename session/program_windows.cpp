/*
 * Defines the two shared window pointers, null until code elsewhere stores a window.
 */
#include "session/program_windows.h"

Window* main_window = nullptr;
Window* controls_bar = nullptr;
