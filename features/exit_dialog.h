// Leaving the program: the Exit dialog.
#pragma once

#include <cstdint>

#include "platform/win/win.h"
#include "resources/ids.h"   // its controls

constexpr const char* EXIT_TEMPLATE = "EXIT";

// Set by the Exit dialog's EXIT button, cleared by its launcher and by Cancel.
extern uint8_t exit_confirmed;

// Asks "Exit VORANTE Software's SHELFLog?"; 1 when the user confirmed (the quit is then posted).
int Exit_Program(Window* owner);
intptr_t BLD_MF_EXITDLGPROC(Window* dialog, uint32_t message, uintptr_t wparam, intptr_t lparam);
