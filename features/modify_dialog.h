// The Modify dialog: the highlighted book in eight edit boxes, rewritten with the user's changes.
#pragma once

#include <cstdint>

#include "platform/win/win.h"
#include "resources/ids.h"   // its controls

constexpr const char* MODIFY_TEMPLATE = "UPDATE";


// Runs the dialog owned by `owner`; with no catalogue open or no books it says so and returns 1.
intptr_t Open_Modify_Dialog(Window* owner);

intptr_t BLD_MF_MODIFYDLGPROC(Window* dialog, uint32_t message, uintptr_t wparam, intptr_t lparam);

// "UPDATE this Record": the edit boxes, normalised, replace the highlighted book.
void Modify_Procedure(Window* dialog);
