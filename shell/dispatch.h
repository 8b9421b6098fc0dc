// Menu commands and shortcut keys.
#pragma once

#include <cstdint>

#include "platform/win/win.h"

// Carries out a menu or accelerator command with `window` as the owner of any dialog it opens.
// Returns 1 for every command of the menu (whatever the feature did), 0 for any other number.
intptr_t Dispatch_Command(Window* window, uint32_t message, uintptr_t command, intptr_t lparam);

// Whether Dispatch_Command has an action for `command` (without running it).
bool Command_Has_Action(uintptr_t command);

// The shortcut keys of the main window, then the Controls bar's tabbing (true: consumed). The keys
// that edit text (Delete, Backspace, Left, Right) are left to an edit box that has the focus.
bool Translate_Shortcuts(const Message& message);
