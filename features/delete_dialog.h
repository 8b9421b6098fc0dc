// The Delete dialog: the highlighted book, read-only, removed on confirmation.
#pragma once

#include <cstdint>

#include "platform/win/win.h"
#include "resources/ids.h"   // its controls

constexpr const char* DELETE_TEMPLATE = "DELETE";


// Runs the dialog owned by `owner`; with no catalogue open or no books it says so and returns 1.
intptr_t Open_Delete_Dialog(Window* owner);

intptr_t BLD_MF_DELETEDLGPROC(Window* dialog, uint32_t message, uintptr_t wparam, intptr_t lparam);

// "DELETE this Record": removes the highlighted book and pulls the grid back into range.
void Delete_Procedure(Window* dialog);
