// Putting one entry into its leaf, and splitting overflowing nodes up to the root.
#include <cassert>
#include <cstring>

#include "engine/blk.h"
#include "engine/hdr.h"
#include "engine/context.h"
#include "engine/ix_node.h"
#include "engine/ix_tree.h"
#include "engine/pos.h"

namespace {

// Moves the entries from `slot` on up by the entry's size and copies the entry in. The work area
// has room past the block for the one entry that makes a node overflow. `at_offset`, when not 0, is
// where the slot's entry starts; the entry's offset is returned.
int insert_bytes(uint8_t* node, int slot, const uint8_t* entry, int at_offset = 0) {
    const int size = entry[0] + 1;
    const int off = at_offset != 0 ? at_offset : entry_offset(node, slot);
    assert(off == entry_offset(node, slot));
    const int end = NODE_ENTRIES + node_used(node);
    std::memmove(node + off + size, node + off, static_cast<size_t>(end - off));
    std::memcpy(node + off, entry, static_cast<size_t>(size));
    le_put16(node + NODE_COUNT, static_cast<int16_t>(node_count(node) + 1));
    le_put16(node + NODE_FREE, static_cast<int16_t>(node_free(node) - size));
    return off;
}

// Cursor positions as they were before an insertion, put back when it fails before any block of
// it reached the file.
struct CursorSnapshot {
    int16_t block[RF_CURSORS];
    int16_t slot[RF_CURSORS];
    int16_t index[RF_CURSORS];
    char key[RF_CURSOR_KEY_SIZE];
    int32_t record;
    uint8_t piece;
};

void take_snapshot(const RecordFile* file, int16_t i, CursorSnapshot* s) {
    std::memcpy(s->block, file->cursor_block, sizeof s->block);
    std::memcpy(s->slot, file->cursor_slot, sizeof s->slot);
    std::memcpy(s->index, file->cursor_index, sizeof s->index);
    std::memcpy(s->key, file->cursor_key_text[i], sizeof s->key);
    s->record = file->cursor_record[i];
    s->piece = file->cursor_piece[i];
}

void put_back(RecordFile* file, int16_t i, const CursorSnapshot& s) {
    std::memcpy(file->cursor_block, s.block, sizeof s.block);
    std::memcpy(file->cursor_slot, s.slot, sizeof s.slot);
    std::memcpy(file->cursor_index, s.index, sizeof s.index);
    std::memcpy(file->cursor_key_text[i], s.key, sizeof s.key);
    file->cursor_record[i] = s.record;
    file->cursor_piece[i] = s.piece;
}

// The number of leading entries that end below `limit` bytes into the entry area; at least one
// entry stays and at least one moves.
int kept_entries(const uint8_t* node, int limit) {
    const int count = node_count(node);
    int kept = 0;
    int end = 0;
    while (kept < count) {
        const int next_end = end + node[NODE_ENTRIES + end] + 1;
        if (next_end >= limit) break;
        end = next_end;
        ++kept;
    }
    if (kept < 1) kept = 1;
    if (kept > count - 1) kept = count - 1;
    return kept;
}

// A parent entry for the new node: the split entry's prefixed key, record number and piece byte
// with the new node's block as child. Returns its size with the length byte.
int build_separator(const EntryView& split, int16_t new_block, uint8_t* sep) {
    const int body = split.key_length + ENTRY_FIXED;  // index byte .. piece byte
    sep[0] = static_cast<uint8_t>(split.key_length + SEPARATOR_EXTRA);
    std::memcpy(sep + 1, split.at + 1, static_cast<size_t>(body));
    le_put16(sep + 1 + body, new_block);
    return sep[0] + 1;
}

}  // namespace

namespace {

// Puts the entry into the leaf in the work area at `at` and sets this operation's cursor on it;
// every other cursor on an entry at or after it keeps designating that entry.
int place_in_leaf(RecordFile* file, uint8_t* work, const uint8_t* entry, IxPosition at) {
    const int16_t i = file->op_index;
    const int off = insert_bytes(work, at.slot, entry, at.offset);
    pos_note_insert(file, at.block, work, entry);
    for (int m = 1; m < RF_CURSORS; ++m)
        if (m != i && file->cursor_index[m] != -1 && file->cursor_block[m] == at.block &&
            file->cursor_slot[m] >= at.slot)
            ++file->cursor_slot[m];
    const EntryView mine = entry_view(work + off);
    file->cursor_block[i] = at.block;
    file->cursor_slot[i] = at.slot;
    file->cursor_index[i] = i;
    std::memcpy(file->cursor_key_text[i], mine.at + 2, static_cast<size_t>(mine.key_length));
    file->cursor_key_text[i][mine.key_length] = 0;
    file->cursor_record[i] = mine.record;
    file->cursor_piece[i] = mine.piece;
    return off;
}

// Splits the overflowing node `block` of `level` in `work`: its upper entries move to the new node
// `fresh_block` built in `fresh`, the cursors on them follow at the leaf level, and `sep` receives
// the parent entry that leads to the new node. Nothing is written.
void split_node(RecordFile* file, uint8_t* work, uint8_t* fresh, int16_t block, int16_t fresh_block, int level,
                uint8_t* sep) {
    const int16_t old_right = node_right(work);
    const int kept = kept_entries(work, old_right != NO_BLOCK ? LEAF_SPLIT_LIMIT : RIGHTMOST_SPLIT_LIMIT);
    const int count = node_count(work);
    const int split_off = entry_offset(work, kept);
    const int used_end = NODE_ENTRIES + node_used(work);
    const EntryView split = entry_view(work + entry_offset(work, kept - 1));

    std::memset(fresh, 0, NODE_WORK_SIZE);
    const int moved = used_end - split_off;
    std::memcpy(fresh + NODE_ENTRIES, work + split_off, static_cast<size_t>(moved));
    le_put16(fresh + NODE_LEVEL, static_cast<int16_t>(level));
    le_put16(fresh + NODE_COUNT, static_cast<int16_t>(count - kept));
    le_put16(fresh + NODE_FREE, static_cast<int16_t>(NODE_SPACE - moved));
    le_put16(fresh + NODE_FIRST_CHILD, level > 0 ? entry_child(split) : 0);
    le_put16(fresh + NODE_RIGHT, old_right);
    le_put16(fresh + NODE_LEFT, block);

    build_separator(split, fresh_block, sep);

    std::memset(work + split_off, 0, static_cast<size_t>(NODE_WORK_SIZE - split_off));
    le_put16(work + NODE_COUNT, static_cast<int16_t>(kept));
    le_put16(work + NODE_FREE, static_cast<int16_t>(NODE_SPACE - (split_off - NODE_ENTRIES)));
    le_put16(work + NODE_RIGHT, fresh_block);

    if (level == 0) {
        pos_note_split(file, block, work, fresh_block, fresh);
        for (int m = 1; m < RF_CURSORS; ++m)
            if (file->cursor_index[m] != -1 && file->cursor_block[m] == block && file->cursor_slot[m] >= kept) {
                file->cursor_block[m] = fresh_block;
                file->cursor_slot[m] = static_cast<int16_t>(file->cursor_slot[m] - kept);
            }
    }
}

// Makes a new root above `old_root` (the tree grows by one level) and leaves it, empty but for its
// first child, in `work`: its block number, or a negative status.
int16_t grow_root(RecordFile* file, uint8_t* work, int16_t old_root) {
    if (file->tree_height >= DESCENT_PATH_SIZE) return RF_IO_ERROR;
    const int16_t root = blk_alloc(file);
    if (root < 0) return root == RF_NO_BLOCKS ? RF_NO_BLOCKS : RF_IO_ERROR;
    std::memset(work, 0, NODE_WORK_SIZE);
    le_put16(work + NODE_LEVEL, file->tree_height);
    le_put16(work + NODE_FREE, NODE_SPACE);
    le_put16(work + NODE_FIRST_CHILD, old_root);
    le_put16(work + NODE_RIGHT, NO_BLOCK);
    le_put16(work + NODE_LEFT, NO_BLOCK);
    ++file->tree_height;
    file->root_block = root;
    if (blk_write(file, work, root) != 0) return RF_IO_ERROR;
    if (file->write_policy != RF_WRITE_WHILE_MAKING && hdr_write(file) != 0) return RF_IO_ERROR;
    return root;
}

// Puts the separator `sep` into the parent node in `work`, right after the entry that leads to
// `child`. RF_TREE_DAMAGED when no entry of the parent leads there.
int16_t insert_separator(uint8_t* work, int16_t child, const uint8_t* sep) {
    int slot = -1;
    if (node_first_child(work) == child) {
        slot = 0;
    } else {
        const int n = node_count(work);
        int off = NODE_ENTRIES;
        for (int s = 0; s < n; ++s) {
            if (entry_child(entry_view(work + off)) == child) {
                slot = s + 1;
                break;
            }
            off += work[off] + 1;
        }
    }
    if (slot < 0) return RF_TREE_DAMAGED;
    insert_bytes(work, slot, sep);
    return RF_OK;
}

// The entry into its leaf, then every node that overflows split in turn, up to a new root when the
// old one splits; the last node changed is written at the end.
// The node right of a split one, `old_right` (NO_BLOCK: none), gets the new node as its left
// neighbour, read into and written from `scratch`.
int16_t relink_right(RecordFile* file, int16_t old_right, int level, int16_t fresh_block, uint8_t* scratch) {
    if (old_right == NO_BLOCK) return RF_OK;
    const int16_t r = ix_load(file, old_right, level, scratch);
    if (r != 0) return r;
    le_put16(scratch + NODE_LEFT, fresh_block);
    return blk_write(file, scratch, old_right);
}

// The parent of `block` at `level`, loaded into `work`: the one the descent passed, or a new root
// above the old one. Its block number, or the failure (negative).
int16_t load_parent(RecordFile* file, uint8_t* work, int16_t block, int level) {
    if (file->tree_height - level == 1) return grow_root(file, work, block);
    const int16_t parent = engine().descent_path[level + 1];
    return ix_load(file, parent, level + 1, work) == 0 ? parent : int16_t{RF_IO_ERROR};
}

int16_t insert_entry(RecordFile* file, const uint8_t* entry, IxPosition at) {
    EngineContext& ctx = engine();
    uint8_t* work = ctx.work;
    uint8_t* fresh = ctx.split_work;
    const int16_t i = file->op_index;

    CursorSnapshot before;
    take_snapshot(file, i, &before);
    const int placed_at = place_in_leaf(file, work, entry, at);

    int16_t block = at.block;
    int level = 0;
    bool written = false;  // a block of this insertion reached the file
    while (node_free(work) < 0) {
        if (level == 0) {
            const int16_t r = blk_reserve(file);
            if (r != 0) {
                put_back(file, i, before);
                return r;
            }
        }
        const int16_t fresh_block = blk_alloc(file);
        if (fresh_block < 0) {
            if (!written) put_back(file, i, before);
            return fresh_block == RF_NO_BLOCKS ? RF_NO_BLOCKS : RF_IO_ERROR;
        }
        file->header_dirty = 1;

        const int16_t old_right = node_right(work);
        uint8_t sep[MAX_ENTRY_LENGTH + 1];
        split_node(file, work, fresh, block, fresh_block, level, sep);

        int16_t r = ix_write_node(file, fresh, fresh_block);
        if (r == 0) r = ix_write_node(file, work, block);
        if (r != 0) {
            // The old node on the disk is as it was, and a new one is reachable from nothing: the
            // cursors go back to where the disk has their entries.
            if (!written) put_back(file, i, before);
            return r;
        }
        written = true;

        r = relink_right(file, old_right, level, fresh_block, fresh);
        if (r != 0) return r;
        const int16_t parent = load_parent(file, work, block, level);
        if (parent < 0) return parent;

        // The separator goes right after the entry that leads to the old node.
        r = insert_separator(work, block, sep);
        if (r != RF_OK) return r;
        block = parent;
        ++level;
    }
    // A leaf that took the entry without a split: its cached offsets need only the entry added.
    if (level == 0) return ix_write_leaf_insert(file, work, block, at.slot, placed_at, entry[0] + 1);
    return ix_write_node(file, work, block);
}

}  // namespace

int16_t ix_insert_entry(RecordFile* file, const uint8_t* entry, IxPosition at) {
    const int16_t r = insert_entry(file, entry, at);
    // What the failed insertion left in the file is not known here: the summaries start afresh.
    if (r != 0) {
        pos_forget(file->file_handle);
        hdr_counts_forget(file);
        ++engine().leaf_stamp;
    }
    return r;
}
