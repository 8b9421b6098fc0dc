// File > Export...: the whole open catalogue written to a file as CSV (our import's own form), TSV
// or JSON, in the order of the grid's leftmost column, as `shelfdb export` writes it.
#pragma once

#include <cstdint>

#include "platform/win/win.h"
#include "resources/ids.h"   // its controls

constexpr const char* EXPORT_TEMPLATE = "EXPORT";

// The formats in the order the dialog lists them.
enum ExportFormat : int { EXPORT_CSV, EXPORT_TSV, EXPORT_JSON };

intptr_t Export_Books(Window* owner);
intptr_t EXPORT_DLGPROC(Window* dialog, uint32_t message, uintptr_t wparam, intptr_t lparam);

// Writes every book of the open catalogue in the order of key `key` to `name` in `format`: the
// number of books written, or -1 after `error` says what failed (the file is then removed).
long Export_Catalogue(const char* name, ExportFormat format, int16_t key, const char*& error);
