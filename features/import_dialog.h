// File > Import...: a file another program exported (or our own CSV or JSON export) brought into
// the open catalogue. The dialog reads the file, shows the format told from its header, the mapping
// of its columns to the eight fields (each one changeable) and the first rows as they will be
// stored, then runs the import that shelfdb runs (books/import_run) with a progress bar and Cancel.
// At the end its report gives the counts and every problem with its line, and can be saved.
#pragma once

#include <cstdint>
#include <string>

#include "platform/win/win.h"
#include "resources/ids.h"   // its controls

constexpr const char* IMPORT_TEMPLATE = "IMPORT";

// Runs the Import dialog owned by `owner` (menu Import...); its result.
intptr_t Import_Books(Window* owner);
intptr_t IMPORT_DLGPROC(Window* dialog, uint32_t message, uintptr_t wparam, intptr_t lparam);

// The last report of the dialog (Windows-1252, lines ended by "\r\n"), for the tests.
const std::string& Import_Last_Report();
