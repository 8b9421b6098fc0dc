// The program's two long-lived windows: stored by the frame when it creates them, and read by every
// part of the program that owns a dialog or posts a message by them.
#pragma once

#include "platform/win/win.h"

extern Window* main_window;    // stored at WM_CREATE, before create_window returns
extern Window* controls_bar;   // the Controls bar; null while there is none
