// File > New: the New dialog, the check of the name typed and the creation of the catalogue.
#pragma once

#include <cstdint>

#include "platform/win/win.h"
#include "resources/ids.h"   // its controls

constexpr const char* NEW_TEMPLATE = "NEW";

// The New dialog's name box text.
extern char new_dialog_text[128];

// Runs the New dialog owned by `owner` (menu New...); its result.
intptr_t New_Catalogue(Window* owner);
intptr_t BLD_MF_NEWDLGPROC(Window* dialog, uint32_t message, uintptr_t wparam, intptr_t lparam);

// 1 when `name` may be created (then copied into `destination` of 128 bytes), 0 when not: empty, a
// wildcard, or an existing file the user would not replace. *replace tells whether an existing file
// of that name is to be deleted first.
int Check_New_Name(Window* owner, char* destination, const char* name, bool* replace);

// Creates `name` as the open catalogue, closing the one open first (and deleting the old file of that
// name when `replace`); a failed creation may be retried, or falls back to the previous catalogue.
void Create_Catalogue(Window* owner, const char* name, bool replace);
