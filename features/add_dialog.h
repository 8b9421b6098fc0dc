// The Add dialog: books enter the catalogue here, one after another, until DONE.
#pragma once

#include <cstdint>

#include "platform/win/win.h"
#include "resources/ids.h"   // its controls

constexpr const char* ADD_TEMPLATE = "ADD";


// Runs the dialog owned by `owner`; with no catalogue open it says so and returns 1.
intptr_t Open_Add_Dialog(Window* owner);

intptr_t BLD_MF_ADDDLGPROC(Window* dialog, uint32_t message, uintptr_t wparam, intptr_t lparam);
