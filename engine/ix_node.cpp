/*
 * Decodes, checks and compares the entries packed into a tree node, and moves whole nodes between
 * the block cache and the code that searches or changes the tree. Reading goes through ix_peek,
 * which validates a cached node before handing out a pointer and its slot offset table; ix_load
 * adds a copy. The write functions bring that table up to date after storing a node. The decoding
 * helpers do no bounds checks, so they need a node that has passed node_validate. The last part
 * publishes a chosen entry in the handle and its cursor, and steps along the leaf chain through
 * the engine's shared work buffer.
 */
#include "engine/ix_node.h"

#include <cassert>
#include <cstdint>
#include <cstring>

#include "engine/blk.h"
#include "engine/context.h"

// Decodes an entry in place, so the view points into the node and lasts no longer than those
// bytes. The length byte does not count itself. With a two-letter key, the record number starts at
// byte 5, the piece byte is byte 9 and the data begins at byte 10; a length of 12 then leaves 12 -
// 2 - 7 = 3 data bytes.
EntryView entry_view(const uint8_t* at) {
    EntryView e{};
    e.at = at;
    e.length = at[0];
    const uint8_t* text = at + 2;
    // This scan has no bound of its own; it relies on node_validate having found the terminator
    // inside the entry.
    int k = 0;
    while (text[k] != 0) ++k;
    e.key_length = k;
    e.record = le_get32(at + 3 + k);
    e.piece = at[7 + k];
    e.data = at + 8 + k;
    e.data_length = e.length - k - ENTRY_FIXED;
    return e;
}

// Entries vary in length, so a slot is reached by stepping over those before it. A slot equal to
// the entry count gives the offset just past the last entry.
int entry_offset(const uint8_t* node, int slot) {
    int off = NODE_ENTRIES;
    for (int s = 0; s < slot; ++s) off += node[off] + 1;
    return off;
}

static bool block_ok(int16_t block, int16_t limit) { return block >= 0 && block < limit; }

static bool fail(NodeFault* fault, const char* what, int slot) {
    if (fault) *fault = NodeFault{what, static_cast<int16_t>(slot)};
    return false;
}

// Checks run in the order that makes the next read possible: the count before the loop, the length
// byte before the entry's body, the terminator before anything placed after it. `offsets`, when
// given, is filled along the way, so after a failure it may be partly written. A fault slot of -1
// means the node as a whole.
bool node_validate(const uint8_t* node, int expected_level, int16_t block_limit, NodeFault* fault,
                   int16_t* offsets) {
    const int level = node_level(node);
    if (level < 0 || level >= DESCENT_PATH_SIZE) return fail(fault, "level out of range", -1);
    if (level != expected_level)
        return fail(fault, "level does not fit its depth", -1);
    const int count = node_count(node);
    if (count < 0 || count > NODE_MAX_ENTRIES) return fail(fault, "entry count out of range", -1);
    const int16_t right = node_right(node);
    const int16_t left = node_left(node);
    if (right != NO_BLOCK && !block_ok(right, block_limit))
        return fail(fault, "right sibling outside the file", -1);
    if (left != NO_BLOCK && !block_ok(left, block_limit))
        return fail(fault, "left sibling outside the file", -1);
    if (level > 0 && !block_ok(node_first_child(node), block_limit))
        return fail(fault, "first child outside the file", -1);

    constexpr int area_end = NODE_HEADER_SIZE + NODE_SPACE;
    int off = NODE_ENTRIES;
    for (int slot = 0; slot < count; ++slot) {
        if (off >= area_end) return fail(fault, "entry starts past the entry area", slot);
        if (offsets) offsets[slot] = static_cast<int16_t>(off);
        const int length = node[off];
        if (length < ENTRY_FIXED || length > MAX_ENTRY_LENGTH)
            return fail(fault, "entry length out of range", slot);
        if (off + 1 + length > area_end) return fail(fault, "entry runs past the entry area", slot);
        const int index = node[off + 1];
        if (index < 1 || index > RF_MAX_INDEX) return fail(fault, "index byte out of range", slot);
        // The terminator must leave room for the record number and the piece byte.
        const int max_key = length - ENTRY_FIXED;
        // With a length of 12 this looks at 6 bytes, so the key has at most 5 characters and the
        // 4-byte record number and the piece byte still fit within the entry.
        const void* zero = std::memchr(node + off + 2, 0, static_cast<size_t>(max_key) + 1);
        if (zero == nullptr) return fail(fault, "key text without terminator", slot);
        const int k = static_cast<int>(static_cast<const uint8_t*>(zero) - (node + off + 2));
        if (k > MAX_KEY_TEXT) return fail(fault, "key text too long", slot);
        // In a branch the data is just the child's block number, so the key length fixes the entry
        // length.
        if (level > 0) {
            if (length != k + SEPARATOR_EXTRA) return fail(fault, "internal entry of wrong length", slot);
            if (!block_ok(le_get16(node + off + 8 + k), block_limit))
                return fail(fault, "child outside the file", slot);
        }
        off += length + 1;
    }
    // Inserts and splits depend on the stored free count, so it must agree exactly with the bytes
    // the entries take.
    if (node_free(node) != NODE_SPACE - (off - NODE_ENTRIES))
        return fail(fault, "free bytes do not match the entries", -1);
    return true;
}

// On success `node` points at the cached bytes themselves, and `offsets` at the table of where
// each slot starts. On failure neither output is set.
int16_t ix_peek(RecordFile* file, int16_t block, int expected_level, const uint8_t** node,
                const int16_t** offsets) {
    if (!block_ok(block, file->next_free_block)) return RF_TREE_DAMAGED;
    int16_t checked;
    const uint8_t* data = nullptr;
    int16_t* table = nullptr;
    const int16_t r = blk_peek(file, block, &data, &checked, &table);
    if (r != 0) return r;
    // `checked` is the block limit the node was validated against, zero meaning not yet. A node
    // checked at 40 still holds at 50, but at 30 it could name block 35, so it is validated again.
    const int16_t limit = file->next_free_block;
    // A node is checked in full once per stay in the cache. Its block numbers stay inside a limit
    // that has not shrunk since; only the level it must have depends on the caller.
    if (checked != 0 && checked <= limit) {
        if (node_level(data) != expected_level) return RF_TREE_DAMAGED;
    } else {
        if (!node_validate(data, expected_level, limit, nullptr, table)) return RF_TREE_DAMAGED;
        // Marked after validation succeeds, so a damaged node is refused again on the next load.
        blk_mark_checked(file, block, limit);
    }
    *node = data;
    if (offsets) *offsets = table;
    return 0;
}

// The offset table belongs to the cached copy and must describe the new entries, since ix_peek
// hands it out without rebuilding it for a node already marked as checked.
int16_t ix_write_node(RecordFile* file, const uint8_t* node, int16_t block) {
    assert(node_validate(node, node_level(node), file->next_free_block, nullptr));
    // A node the engine built is sound: its cached copy needs no check of its own.
    int16_t* table = nullptr;
    const int16_t r = blk_write_checked(file, node, block, file->next_free_block, &table);
    if (r != 0) return r;
    const int count = node_count(node);
    int off = NODE_ENTRIES;
    for (int slot = 0; slot < count; ++slot) {
        table[slot] = static_cast<int16_t>(off);
        off += node[off] + 1;
    }
    return 0;
}

// For a leaf that has just gained one entry: `node` already contains it at `slot`, starting at
// `offset` and taking `size` bytes with its length byte. When the cache kept the old table, that
// table is adjusted; otherwise it is rebuilt in full.
int16_t ix_write_leaf_insert(RecordFile* file, const uint8_t* node, int16_t block, int slot, int offset, int size) {
    assert(node_validate(node, 0, file->next_free_block, nullptr));
    int16_t* table = nullptr;
    bool kept = false;
    const int16_t r = blk_write_checked(file, node, block, file->next_free_block, &table, &kept);
    if (r != 0) return r;
    const int count = node_count(node);
    if (!kept) {
        int off = NODE_ENTRIES;
        for (int s = 0; s < count; ++s) {
            table[s] = static_cast<int16_t>(off);
            off += node[off] + 1;
        }
        return 0;
    }
    // Runs from the top down so each old offset is read before it is overwritten. Inserting 12
    // bytes at slot 1 into offsets 20, 30, 45 gives 57 in slot 3, 42 in slot 2, and then 30 in
    // slot 1.
    for (int s = count - 1; s > slot; --s) table[s] = static_cast<int16_t>(table[s - 1] + size);
    table[slot] = static_cast<int16_t>(offset);
#ifndef NDEBUG
    for (int s = 0, off = NODE_ENTRIES; s < count; off += node[off] + 1, ++s) assert(table[s] == off);
#endif
    return 0;
}

// Gives the caller a private copy it may change; `dest` is untouched when the load fails.
int16_t ix_load(RecordFile* file, int16_t block, int expected_level, uint8_t* dest) {
    const uint8_t* node = nullptr;
    const int16_t r = ix_peek(file, block, expected_level, &node);
    if (r != 0) return r;
    std::memcpy(dest, node, BLOCK_SIZE);
    return 0;
}

// Compares the entry's prefixed key with a zero-terminated search key of `key_size` bytes.
static int key_compare(const EntryView& e, const uint8_t* key, int key_size) {
    // The index byte comes first, which keeps the entries of one index together. The terminator
    // takes part too, so "AB" sorts before "ABC".
    const uint8_t* mine = e.at + 1;
    const int mine_size = e.key_length + 2;
    const int n = mine_size < key_size ? mine_size : key_size;
    for (int i = 0; i < n; ++i)
        if (mine[i] != key[i]) return mine[i] < key[i] ? -1 : 1;
    return mine_size - key_size;
}

int entry_compare(const EntryView& e, const uint8_t* key, int key_size, int32_t record, uint8_t piece) {
    const int c = key_compare(e, key, key_size);
    if (c != 0) return c;
    if (e.record != record) return e.record < record ? -1 : 1;
    // A search for piece number 0 accepts whichever piece of the group it meets. Otherwise the
    // whole piece byte counts, including the LAST_PIECE bit.
    if ((piece & PIECE_NUMBER_MASK) == 0) return 0;
    return static_cast<int>(e.piece) - static_cast<int>(piece);
}

int entry_order(const EntryView& a, const EntryView& b) {
    const int c = key_compare(a, b.at + 1, b.key_length + 2);
    if (c != 0) return c;
    if (a.record != b.record) return a.record < b.record ? -1 : 1;
    return static_cast<int>(a.piece) - static_cast<int>(b.piece);
}

// Piece number 0 on either side matches the whole group, as in entry_compare. Pieces 0 and 2 of
// one record compare equal while 1 and 2 do not, so this is no order to sort by.
int entry_loose_order(const EntryView& a, const EntryView& b) {
    if ((a.piece & PIECE_NUMBER_MASK) == 0 || (b.piece & PIECE_NUMBER_MASK) == 0) {
        const int c = key_compare(a, b.at + 1, b.key_length + 2);
        if (c != 0) return c;
        if (a.record != b.record) return a.record < b.record ? -1 : 1;
        return 0;
    }
    return entry_order(a, b);
}

bool entry_same_group(const EntryView& a, const EntryView& b) {
    return a.record == b.record && key_compare(a, b.at + 1, b.key_length + 2) == 0;
}

bool entry_key_equals(const EntryView& e, const uint8_t* key, int key_size) {
    return key_compare(e, key, key_size) == 0;
}

// Returns the size including index byte and terminator: index 2 with "AB" gives 4. Null text
// counts as empty. Overlong text is cut at MAX_KEY_TEXT + 1 characters, so `dest` needs
// MAX_KEY_TEXT + 3 bytes.
int prefixed_key(uint8_t* dest, int16_t index, const char* text) {
    dest[0] = static_cast<uint8_t>(index);
    const int k = text ? static_cast<int>(strnlen(text, MAX_KEY_TEXT + 1)) : 0;
    if (k > 0) std::memcpy(dest + 1, text, static_cast<size_t>(k));
    dest[1 + k] = 0;
    return k + 2;
}

// The node must already be in the engine's work buffer; `block` is merely recorded in the cursor.
void ix_load_entry(RecordFile* file, int16_t block, int16_t slot) {
    ix_load_entry_from(file, engine().work, block, slot);
}

void ix_load_entry_from(RecordFile* file, const uint8_t* node, int16_t block, int16_t slot,
                        const int16_t* offsets) {
    const EntryView e = entry_view(node + (offsets ? offsets[slot] : entry_offset(node, slot)));
    std::memcpy(file->found_key, e.at + 1, e.length);
    file->found_key[e.length] = 0;
    // op_key and op_data point into found_key, so the next entry loaded changes what they show.
    // op_key starts with the index byte here.
    file->op_key = file->found_key;
    file->op_record = e.record;
    file->op_piece = e.piece;
    file->op_data = file->found_key + ENTRY_FIXED + e.key_length;
    file->op_data_size = static_cast<int16_t>(e.data_length);

    const int16_t i = file->op_index;
    file->cursor_block[i] = block;
    file->cursor_slot[i] = slot;
    // This is the entry's own index, which differs from op_index when a step ran into a
    // neighbouring index; ix_reread compares the two.
    file->cursor_index[i] = e.at[1];
    // Validation bounds the key at MAX_KEY_TEXT, which the cursor's copy always holds.
    static_assert(MAX_KEY_TEXT < RF_CURSOR_KEY_SIZE);
    std::memcpy(file->cursor_key_text[i], e.at + 2, e.key_length);
    file->cursor_key_text[i][e.key_length] = 0;
    file->cursor_record[i] = e.record;
    file->cursor_piece[i] = e.piece;
}

// Leaves the cursor and op_piece as they were.
void ix_clear_found(RecordFile* file) {
    file->found_key[0] = 0;
    file->op_key = file->found_key;
    file->op_record = 0;
    file->op_data = file->found_key;
    file->op_data_size = 0;
    file->data_length = 0;
    file->status = RF_NOT_FOUND;
}

void ix_clear_cursor_copy(RecordFile* file, int16_t i) {
    file->cursor_key_text[i][0] = 0;
    file->cursor_record[i] = 0;
    file->cursor_piece[i] = 0;
}

// Finds the nearest leaf with entries in the given direction, starting from `block`, whose node
// must be in the work buffer; the walk overwrites that buffer. Reaching the end of the chain and
// meeting an error both leave `found` at NO_BLOCK, so the caller tells them apart by
// detail_status, which is not reset here.
LeafWalk ix_walk_leaves(RecordFile* file, int16_t block, int direction) {
    uint8_t* work = engine().work;
    LeafWalk walk{NO_BLOCK, block, node_count(work)};
    const int16_t limit = file->next_free_block;
    for (int hops = 0;; ++hops) {
        const int16_t next = direction > 0 ? node_right(work) : node_left(work);
        if (next == NO_BLOCK) return walk;
        // A chain cannot have more links than the file has blocks, so this ends a walk caught in a
        // loop.
        if (hops >= limit) break;
        const int16_t r = ix_load(file, next, 0, work);
        if (r != 0) {
            file->detail_status = r;
            return walk;
        }
        // The neighbour must link back to the leaf just left; otherwise the chain is damaged.
        const int16_t back = direction > 0 ? node_left(work) : node_right(work);
        if (back != walk.last) break;
        walk.last = next;
        walk.last_count = node_count(work);
        if (walk.last_count > 0) {
            walk.found = next;
            return walk;
        }
    }
    file->detail_status = RF_TREE_DAMAGED;
    return walk;
}

// The unsigned sum wraps past the top of the address space: a start 16 bytes below it with length
// 32 gives 16, which is less than the start.
bool ix_buffer_wraps(const void* start, int16_t length) {
    if (length <= 0) return false;
    const auto p = reinterpret_cast<uintptr_t>(start);
    return p + static_cast<uintptr_t>(length) < p;
}
