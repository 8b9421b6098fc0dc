// A full walk of a file's tree that verifies everything a reader relies on, and visits the leaf
// entries in tree order on the way (shelfdb check and dump).
#pragma once

#include <cstdint>

#include "engine/ix_node.h"
#include "engine/rf.h"

constexpr int CHECK_PROBLEM_SIZE = 160;

struct TreeCheck {
    int32_t blocks;    // nodes reached
    int32_t entries;   // leaf entries, every piece counted
    int32_t records;   // groups of index 19
    int32_t index_records[RF_CURSORS];  // groups (first pieces) of each index
    char problem[CHECK_PROBLEM_SIZE];  // the first inconsistency met, empty when none
    bool counts_stale;  // a record count the handle took from the file differs from the tree's
};

// Called for each leaf entry in tree order.
using EntryVisitor = void (*)(const EntryView& entry, void* context);

// Walks the tree of an open file from the root. `file_size` is the file's length in bytes, or -1
// when unknown. 0 when the tree is consistent; RF_TREE_DAMAGED with `problem` set otherwise.
// The walk stops at the first inconsistency; entries visited before it were sound. A record count
// the handle took from the file (engine/hdr.h) that differs from the tree's is no inconsistency:
// it sets counts_stale and is corrected in the handle.
int16_t ix_check(RecordFile* file, int64_t file_size, TreeCheck* out, EntryVisitor visit = nullptr,
                 void* context = nullptr);
