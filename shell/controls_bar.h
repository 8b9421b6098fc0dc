// The Controls bar: the modeless child dialog that covers the main window's client area, and the
// main window's size fitted around it.
#pragma once

#include <cstdint>

#include "platform/win/win.h"
#include "resources/ids.h"   // the bar's controls

constexpr const char* CONTROLS_TEMPLATE = "CONTROLS";


// Creates the bar from `template_name` as a borderless child of the main window at (0, 0), replacing
// any bar there was, and sizes the main window around it. Returns the bar, or null.
Window* Create_Controls_Bar(const char* template_name, DialogProc proc);

// Moves and sizes a top-level window, pulled back from the right and bottom edges of the screen
// when it fits on the screen.
void Keep_On_Screen(Window* window, int x, int y, int width, int height, bool repaint);

// Forgets a search posted and not yet run (the program's state put back between tests).
void Controls_Bar_Reset_State();
intptr_t BLD_MAINWINCONTROLSCLPROC(Window* bar, uint32_t message, uintptr_t wparam, intptr_t lparam);
