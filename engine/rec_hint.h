// Where each record's data was last found: rf_read goes straight to the leaf a read of the same
// record found before, in place of a descent from the root, while nothing has changed since.
#pragma once

#include <cstdint>

#include "engine/rf.h"

// Gathers record `record`'s data into `data` from the leaf its hint names, as rec_search on the
// data index would: true with the search's result in *result when the hint held (the handle's
// data-index cursor then stands on the record's first piece); false when there is no hint or it
// no longer holds, and nothing of the handle was changed (the caller descends).
bool rec_hint_read(RecordFile* file, int32_t record, char* data, int16_t capacity, int16_t* result);

// Keeps where the data-index cursor stands (the record's first piece, just found by a descent)
// as the record's hint.
void rec_hint_note(RecordFile* file, int32_t record);
