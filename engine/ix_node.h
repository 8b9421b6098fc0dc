// Inner helpers of the index tree: reading nodes with validation, entry access and comparison,
// loading a found entry into the handle and its cursor. Layouts are in engine/node.h.
#pragma once

#include <cstdint>

#include "engine/le.h"
#include "engine/node.h"
#include "engine/rf.h"

constexpr int ENTRY_FIXED = 7;         // index byte, zero, record number, piece byte
constexpr int PREFIXED_KEY_SIZE = MAX_KEY_TEXT + 3;  // index byte, 99 + 1 characters, zero
constexpr int SEPARATOR_EXTRA = 9;     // internal entry length = key length + 9
constexpr uint8_t PIECE_NUMBER_MASK = 0x7F;

// Why a node failed validation, and at which slot (-1 for the node header).
struct NodeFault {
    const char* what;
    int16_t slot;
};

// Node header fields of a node in a work area or block buffer.
inline int16_t node_level(const uint8_t* n) { return le_get16(n + NODE_LEVEL); }
inline int16_t node_count(const uint8_t* n) { return le_get16(n + NODE_COUNT); }
inline int16_t node_free(const uint8_t* n) { return le_get16(n + NODE_FREE); }
inline int16_t node_first_child(const uint8_t* n) { return le_get16(n + NODE_FIRST_CHILD); }
inline int16_t node_right(const uint8_t* n) { return le_get16(n + NODE_RIGHT); }
inline int16_t node_left(const uint8_t* n) { return le_get16(n + NODE_LEFT); }
inline int node_used(const uint8_t* n) { return NODE_SPACE - node_free(n); }

// One entry, decoded. `at` is the offset of its length byte from the node's start.
struct EntryView {
    const uint8_t* at;      // length byte
    int length;             // value of the length byte
    int key_length;         // k
    int32_t record;
    uint8_t piece;
    const uint8_t* data;    // leaf data or, in an internal node, the child's block number
    int data_length;        // L - k - 7
};

// Decodes the entry whose length byte is at `at`. The node must have passed validation.
EntryView entry_view(const uint8_t* at);
// Offset (from the node's start) of slot `slot`'s length byte; slot may equal the count (end).
int entry_offset(const uint8_t* node, int slot);
inline int16_t entry_child(const EntryView& e) { return le_get16(e.data); }
// The child of the checked internal entry whose length byte is at `at`: its last two bytes, since
// its length is its key's plus SEPARATOR_EXTRA.
inline int16_t separator_child(const uint8_t* at) { return le_get16(at + at[0] - 1); }

// Checks a node read from the file: level as expected, count, every entry's bounds,
// lengths, terminator, key length and index byte, internal entry lengths and children, sibling
// numbers and the free byte count. Block numbers must lie below `block_limit`.
// True when sound; otherwise `fault` says why.
// With `offsets`, the offset of each entry's length byte from the node's start goes there.
bool node_validate(const uint8_t* node, int expected_level, int16_t block_limit, NodeFault* fault,
                   int16_t* offsets = nullptr);

// Writes a node this engine has just built from checked nodes (an insertion, a split, a removal) to
// block `block` through the cache, as blk_write, and keeps it checked: its entry offsets are noted
// and the next read of it checks only its level. Bytes from the file are always checked in full.
// Debug builds check the node in full here.
int16_t ix_write_node(RecordFile* file, const uint8_t* node, int16_t block);
// As ix_write_node for a leaf that is the cached leaf `block` with one entry of `size` bytes put
// in at `slot`, starting at byte `offset`: the cached offsets are moved rather than found again.
int16_t ix_write_leaf_insert(RecordFile* file, const uint8_t* node, int16_t block, int slot, int offset, int size);

// Reads block `block` into `dest` and validates it (in full only the first time it is read after it
// came into the cache or was written other than by ix_write_node; the level every time). 0; the block layer's status; or
// RF_TREE_DAMAGED for a block number outside the file or a node that fails validation.
int16_t ix_load(RecordFile* file, int16_t block, int expected_level, uint8_t* dest);

// As ix_load, but the node is read in place in the cache instead of being copied: *node stays valid
// until the next block operation, and is only read.
// With `offsets`, also the table of the node's entry offsets kept with its cached bytes.
int16_t ix_peek(RecordFile* file, int16_t block, int expected_level, const uint8_t** node,
                const int16_t** offsets = nullptr);

// Compares the entry with the search triple (prefixed key `key` of `key_size` bytes including its
// zero, record, piece) in tree order: negative, 0 or positive. A piece number of 0 in the triple
// makes every piece of the same key and record compare equal.
int entry_compare(const EntryView& e, const uint8_t* key, int key_size, int32_t record, uint8_t piece);
// Compares two entries by (prefixed key, record number, piece byte): negative, 0 or positive.
int entry_order(const EntryView& a, const EntryView& b);
// As entry_order, but a first piece (piece number 0) on either side equals every piece of its key
// and record number: the order the descent sees, which separators and subtrees keep.
int entry_loose_order(const EntryView& a, const EntryView& b);
// True when both entries carry the same prefixed key and record number.
bool entry_same_group(const EntryView& a, const EntryView& b);
// True when the entry's prefixed key equals the search key (`key_size` includes the zero).
bool entry_key_equals(const EntryView& e, const uint8_t* key, int key_size);

// Builds index byte + text + zero into `dest` (PREFIXED_KEY_SIZE bytes); returns its size with
// the zero. A text longer than MAX_KEY_TEXT + 1 characters is cut there: no stored key is that
// long, so the cut text orders exactly as the whole one against every entry.
int prefixed_key(uint8_t* dest, int16_t index, const char* text);

// Loads the entry at `slot` of the leaf in the work area into found_key, the op_* outputs and the
// cursor of op_index (block `block`).
void ix_load_entry(RecordFile* file, int16_t block, int16_t slot);
// The same from the leaf `node` (block `block`) wherever it is, the work area or the cache.
// With `offsets` (the node's table of entry offsets) the entry is found without walking to it.
void ix_load_entry_from(RecordFile* file, const uint8_t* node, int16_t block, int16_t slot,
                        const int16_t* offsets = nullptr);
// No entry: empties found_key, zeroes op_record, op_data_size and data_length, status RF_NOT_FOUND.
void ix_clear_found(RecordFile* file);
// Clears the copies of cursor i (key text, record, piece).
void ix_clear_cursor_copy(RecordFile* file, int16_t i);

// Outcome of a walk along the leaf chain.
struct LeafWalk {
    int16_t found;       // leaf with entries now in the work area, or NO_BLOCK when the chain ended
    int16_t last;        // last leaf accepted on the walk (the start when no hop was accepted)
    int16_t last_count;  // its entry count
};

// Follows sibling links from the leaf `block` (in the work area) to the first leaf with entries,
// right (direction +1) or left (-1), reading each into the work area. A hop is accepted only onto
// a sound leaf whose opposite link names the leaf we came from, and the walk takes at most
// next_free_block hops; otherwise it ends as the chain's end does, with detail_status set to the
// cause. After an end the work area need not hold `last`.
LeafWalk ix_walk_leaves(RecordFile* file, int16_t block, int direction);

// Index number in range for the tree operations.
inline bool ix_index_ok(int16_t index) { return index >= 1 && index <= RF_MAX_INDEX; }
// A buffer whose end would wrap past the end of memory.
bool ix_buffer_wraps(const void* start, int16_t length);
