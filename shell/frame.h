// The program's frame: the start-up, the main window and its procedure, and the process-wide
// handles of the main window, its shortcut table and the Controls bar.
#pragma once

#include <cstdint>

#include "platform/win/win.h"
#include "session/dialogs.h"           // PROGRAM_NAME
#include "session/program_windows.h"   // main_window, controls_bar

// The main window's class, title, style and first place and size. The size is replaced by the one
// fitted around the Controls bar as soon as the bar exists.
constexpr const char* MAIN_CLASS = "SHELFLOG";
constexpr const char* MAIN_TITLE = "SHELFLog";
constexpr uint32_t MAIN_STYLE = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX |
                                WS_MAXIMIZEBOX | WS_VSCROLL | WS_HSCROLL;
constexpr int MAIN_X = -4, MAIN_Y = -4, MAIN_WIDTH = 648, MAIN_HEIGHT = 488;

// The name of everything the program loads for itself: its icon, menu, accelerators and class.
constexpr const char* PROGRAM_RESOURCE = "SHELFLOG";

constexpr const char* ALREADY_RUNNING_TEXT = "VORANTE Software's SHELFLog is already Running.";
constexpr const char* ALREADY_RUNNING_CAPTION = "VORANTE Task Error";

extern const AcceleratorTable* shortcut_table;  // the accelerator table SHELFLOG
extern DialogProc controls_bar_proc;            // its procedure while it exists

// Hands the layers below the frame what they reach upwards through: the menu and shortcut
// dispatcher for every dialog, and the Modify and Delete dialogs for the grid's keys and clicks.
// The start-up does it first.
void Register_Frame_Handlers();

// The start-up up to the message loop: the class, the sound, the main window (which shows the
// About box and creates the Controls bar), its shortcuts, and the refusal of a second copy. Returns
// the main window, or null when the class cannot be registered or the window cannot be created.
Window* Start_Program(ShowState show_state);

// The start-up and the message loop; returns the quit code (0), or 0 at once when the window class
// cannot be registered or the main window cannot be created.
int Shelflog_WinMain(ShowState show_state);

intptr_t BLDMAINWNDPROC(Window* window, uint32_t message, uintptr_t wparam, intptr_t lparam);

// Puts the program's state back as a process finds it when it starts (the features' and the
// session's, and the frame's shortcuts and bar procedure). The program never calls it; tests that
// share one process call it between them. The windows themselves are the platform layer's to end.
void Program_Reset_State();

// The message loop's handling of a key before the focused control sees it (true: consumed).
bool Frame_Key_Hook(const Message& message);
