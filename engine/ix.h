// The index tree: every index of a file in one B-tree (layouts in engine/node.h). The operations
// take their arguments from the handle's op_* members and leave their outcome there and in the
// index's cursor (cursor_*[op_index]).
#pragma once

#include <cstdint>

#include "engine/rf.h"

// Store modes.
enum : int16_t { IX_REPLACE = 1, IX_INSERT = 3, IX_INSERT_UNLESS_PRESENT = 4, IX_REPLACE_LOCKED = 5 };

// Search for (op_key = prefixed key: index byte, key text, zero; op_record; op_piece) in index
// op_index. 0 equal, 1 same key other record/piece, 2 greater key, RF_NOT_FOUND none,
// RF_TREE_DAMAGED damaged.
int16_t ix_search(RecordFile* file);
int16_t ix_next(RecordFile* file);
int16_t ix_prev(RecordFile* file);
int16_t ix_current(RecordFile* file);
// Collects the data of the group whose first piece was just loaded into `dest`.
int16_t ix_gather(RecordFile* file, char* dest, int16_t capacity);
int16_t ix_reread(RecordFile* file, int16_t index, char* dest, int16_t capacity);

// op_key here is the key text without the index byte; op_data / op_data_size the data.
int16_t ix_store(RecordFile* file, int16_t mode);
int16_t ix_insert_unique(RecordFile* file);
int16_t ix_replace(RecordFile* file);
int16_t ix_update_current(RecordFile* file);

int16_t ix_remove_key(RecordFile* file);
int16_t ix_remove_current(RecordFile* file);
