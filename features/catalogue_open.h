// File > Open: the Open dialog with its file list, filters and the fall-back to the catalogue that
// was open before.
#pragma once

#include <cstdint>

#include "platform/win/win.h"
#include "resources/ids.h"   // its controls

constexpr const char* OPEN_TEMPLATE = "OPEN";

constexpr int OPEN_SPEC_SIZE = 128;

// The list's filter, the extension given to a name without one, and the directory of the last
// filter typed; they keep what the user typed until the program ends.
extern char open_file_spec[OPEN_SPEC_SIZE];
extern char open_default_extension[OPEN_SPEC_SIZE];
extern char open_directory_prefix[OPEN_SPEC_SIZE];
void Open_Reset_Filters();

// Runs the Open dialog owned by `owner` (menu Open...); its result.
intptr_t Open_Catalogue(Window* owner);
intptr_t BLD_MF_OPENDLGPROC(Window* dialog, uint32_t message, uintptr_t wparam, intptr_t lparam);

// The grid of a catalogue just opened: counted, at its first book and column, laid out, repainted;
// then one box for damage met, and one with the engine's notes of the files beside it, if any.
void Show_Opened_Grid();
// The file an Open of the typed `name` (in `name`, of `size` bytes) means: the name as typed when a
// file has it; else, without a full stop in its last part, the name with the default extension; a
// name ending in a full stop without that stop where such a file exists. False when the extension
// does not fit.
bool Complete_Open_Name(char* name, int size);

// Opens `name` as the catalogue after closing the one open; on failure the previous one is opened
// again. True when `name` is open now.
bool Open_Catalogue_Named(Window* owner, const char* name);
