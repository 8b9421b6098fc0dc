// Operation brackets and key locks. Every engine operation runs between a begin and an end step;
// brackets nest and only the outermost end commits (engine/journal.h).
#pragma once

#include <cstdint>

#include "engine/rf.h"

int16_t op_begin_read(RecordFile* file);
int16_t op_end_read(RecordFile* file);
int16_t op_begin_change(RecordFile* file);
// The end of the outermost change commits it (engine/journal.h): 0 exactly when it is durable.
int16_t op_end_change(RecordFile* file);
// Ends a change that failed: the outermost one, or a change of an open batch, is given up, the file
// and the handle left as the change found them (engine/undo.h).
int16_t op_abort_change(RecordFile* file);

// Key locks on the entry under index i's cursor, i = 1..20.
int16_t key_lock(RecordFile* file, int16_t index);
int16_t key_unlock(RecordFile* file, int16_t index);
int16_t key_release(RecordFile* file, int16_t index);
int16_t key_lock_test(RecordFile* file, int16_t index);

