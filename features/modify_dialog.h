// The Modify dialog: the highlighted book in eight edit boxes, rewritten with the user's changes.
#pragma once

#include <cstdint>

#include "platform/win/win.h"

constexpr const char* MODIFY_TEMPLATE = "UPDATE";

enum : int {
    IDC_BOOK_TITLE = 10041,    // the first of the eight edit boxes of Modify and Delete (book_form.h)
    IDC_BOOK_PAGES = 10046,
    IDC_BOOK_COMMENTS = 10048,
    IDC_MODIFY_RECORD = 10049, // "UPDATE this Record"
};

// Runs the dialog owned by `owner`; with no catalogue open or no books it says so and returns 1.
intptr_t Open_Modify_Dialog(Window* owner);

intptr_t BLD_MF_MODIFYDLGPROC(Window* dialog, uint32_t message, uintptr_t wparam, intptr_t lparam);

// "UPDATE this Record": the edit boxes, normalised, replace the highlighted book.
void Modify_Procedure(Window* dialog);
