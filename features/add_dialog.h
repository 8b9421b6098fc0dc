// The Add dialog: books enter the catalogue here, one after another, until DONE.
#pragma once

#include <cstdint>

#include "platform/win/win.h"

constexpr const char* ADD_TEMPLATE = "ADD";

enum : int {
    IDC_ADD_TITLE = 10015,     // the first of the eight edit boxes (book_form.h)
    IDC_ADD_PAGES = 10020,
    IDC_ADD_COMMENTS = 10022,
    IDC_ADD_RECORD = 10023,    // "ADD this Record"
};

// Runs the dialog owned by `owner`; with no catalogue open it says so and returns 1.
intptr_t Open_Add_Dialog(Window* owner);

intptr_t BLD_MF_ADDDLGPROC(Window* dialog, uint32_t message, uintptr_t wparam, intptr_t lparam);
