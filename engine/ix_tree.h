// Steps of the tree operations that the search, store and removal files share.
#pragma once

#include <cstdint>

#include "engine/rf.h"

// A leaf and a slot in it, and where that slot's entry starts in the leaf (the end of its entries
// for the slot past the last), 0 when not known.
struct IxPosition {
    int16_t block;
    int16_t slot;
    int16_t offset = 0;
};

// ix_search, also telling where the descent ended: the leaf whose range holds the triple and the
// slot of the first entry at or above it there (the entry count when none). That is where an
// entry of the triple is inserted, even when the search itself went on into a later leaf.
// `room`, for an insertion, is the size of the entry it puts there (its length byte included).
// Inside a change in exclusive access, a search may start from the leaf the last search of the same
// index reached (engine/ix_search.cpp), when that leaf shows that it holds the triple's range and,
// for an insertion, that the entry fits without a split: the descent path is then not set.
int16_t ix_search_at(RecordFile* file, IxPosition* where, int room = -1);

// The descent alone, moving no cursor: from the root to the leaf whose range holds (prefixed key
// `key` of `key_size` bytes with its zero, record, piece), left in the work area, and the slot of
// the first entry at or above the triple there. 0, RF_TREE_DAMAGED, or a block read's failure.
int16_t ix_descend(RecordFile* file, const uint8_t* key, int key_size, int32_t record, uint8_t piece,
                   IxPosition* where);
// True when a search for (key, record, piece 0) from the root would take the same slot at every
// level as the last descent did and reach the same leaf, without going on into a right sibling:
// the triple lies between the entries either side of each slot taken (which, in nodes whose
// entries are in order, is the slot a search takes).
bool ix_same_descent(RecordFile* file, const uint8_t* key, int key_size, int32_t record);

// Removes the group whose first entry is at the cursor of op_index; the cursor's leaf is in the
// work area. Leaves the cursor one slot before the group with cursor_deleted set.
// < 0 a read or write failed (RF_IO_ERROR); 0 removed within the leaf; 1 it continued into later
// leaves (the work area then holds another leaf).
int16_t ix_remove_group(RecordFile* file);

// Inserts `entry` (length byte first) at `at` in the leaf in the work area, sets the cursor of
// op_index on it, adjusts the other cursors and splits up to the root as needed; writes every
// changed node. 0 or a failure status.
int16_t ix_insert_entry(RecordFile* file, const uint8_t* entry, IxPosition at);
