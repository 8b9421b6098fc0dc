// What every dialog of the program shares: running it from its template and reporting a resource
// that is missing, and the flag that tells the grid a dialog has just been opened.
#pragma once

#include <cstdint>

#include "platform/win/win.h"
#include "resources/ids.h"   // STR_*: the string table's texts of missing resources

constexpr const char* PROGRAM_NAME = "SHELFLog";   // the caption of the program's own messages

// Set when a dialog opens, cleared when the Controls bar is created and after every paint of the
// grid; while set, the grid leaves the keys alone.
extern uint8_t dialog_shown;

// Shows string `number` (0: no text) followed by a blank and `name` (when given and it fits) in a
// message box with the caption "SHELFLog" and `flags`; returns the button pressed. A string that
// cannot be loaded is reported as "Cannot load string." and 0 is returned.
int Report_Resource_Error(Window* owner, int16_t number, const char* name, uint32_t flags);

// The frame's menu and shortcut dispatcher, set at start-up; null removes it.
void Set_Dialog_Command_Handler(DialogProc handler);

// The handling every dialog of the program shares: WM_INITDIALOG answers 1 (the focus to the first
// control); a WM_COMMAND from no control (a menu command or shortcut) goes to the handler set by
// Set_Dialog_Command_Handler and is answered with its result (0 while there is none); a request to
// draw one of `icon_pictures` draws the icon SHELFLOG into it and answers 1; everything else
// answers 0.
intptr_t Dialog_Common_Handling(Window* dialog, uint32_t message, uintptr_t wparam, intptr_t lparam,
                                const int* icon_pictures = nullptr, int picture_count = 0);

// Runs the modal dialog `template_name` owned by `owner` with `proc` and returns its result; when
// it cannot be created (-1), reports "Cannot create dialog box  NAME" with `error_flags`.
intptr_t Run_Dialog(Window* owner, const char* template_name, DialogProc proc, intptr_t init_param = 0,
                    uint32_t error_flags = MB_ICONERROR);
