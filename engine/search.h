// The positioned search that rf_find, rf_step and rf_read share, and that the tree uses for its
// unique-key check: positions index `index` on (key text, record) and, when capacity is not 0,
// gathers the found entry's data into `data`.
// 0 exact, 1 same key text and greater record number, 2 greater key text, -1 nothing of this index
// at or after the key, or a failure (-2, -3, -102, a tree or gather status).
#pragma once

#include <cstdint>

#include "engine/rf.h"

int16_t rec_search(RecordFile* file, int16_t index, const char* key, int32_t record, char* data,
                   int16_t capacity);
