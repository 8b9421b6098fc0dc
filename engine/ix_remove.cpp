// Removing an entry and the further pieces of its group from the leaves. Nodes are never merged
// or freed; a leaf may become empty and stays in its chain.
#include <cstring>

#include "engine/blk.h"
#include "engine/hdr.h"
#include "engine/context.h"
#include "engine/ix.h"
#include "engine/ix_node.h"
#include "engine/ix_tree.h"
#include "engine/lock.h"
#include "engine/op.h"
#include "engine/pos.h"
#include "engine/search.h"

namespace {

// Carried from leaf to leaf while one group is removed. The first entry taken sets `started`, and
// `complete` tells ix_remove_group that no further leaf need be read.
struct GroupState {
    // A copy with its length byte, since closing the gap overwrites the entry in the work area.
    uint8_t first[MAX_ENTRY_LENGTH + 1];  // the group's first entry, to recognise its pieces
    bool started;
    uint8_t previous_piece;
    bool complete;
};

// Removes the group's entries from `slot` on in the leaf in the work area. True when it removed
// anything.
bool remove_in_leaf(RecordFile* file, int16_t block, int16_t slot, GroupState* g) {
    uint8_t* node = engine().work;
    const int16_t i = file->op_index;
    bool changed = false;
    // `slot` is not advanced: each removal moves the following entry down into the same slot.
    while (slot < node_count(node)) {
        const int off = entry_offset(node, slot);
        const EntryView e = entry_view(node + off);
        if (!g->started) {
            std::memcpy(g->first, e.at, static_cast<size_t>(e.length) + 1);
            g->started = true;
        } else {
            // Pieces of a group run upwards, as in 0, 1, 0x82. After piece 2, a number of 1 starts
            // another group even under the same key and record; so does a piece byte of 0 after a
            // piece that was not the last.
            const int number = e.piece & PIECE_NUMBER_MASK;
            const bool another = number < (g->previous_piece & PIECE_NUMBER_MASK) ||
                                 (e.piece == 0 && !(g->previous_piece & LAST_PIECE)) ||
                                 !entry_same_group(e, entry_view(g->first));
            if (another) {
                g->complete = true;
                return changed;
            }
        }
        // Must come before the move below, while e.at still points at the entry's own bytes.
        pos_note_remove(file, block, e.at);
        const int size = e.length + 1;
        const uint8_t piece = e.piece;
        // Taken before the free count changes. With off 100, a length byte of 20 and end 300, size
        // is 21: bytes 121 to 299 move down to 100, bytes 279 to 299 are zeroed and the free count
        // grows by 21.
        const int end = NODE_ENTRIES + node_used(node);
        std::memmove(node + off, node + off + size, static_cast<size_t>(end - off - size));
        std::memset(node + end - size, 0, static_cast<size_t>(size));
        le_put16(node + NODE_COUNT, static_cast<int16_t>(node_count(node) - 1));
        le_put16(node + NODE_FREE, static_cast<int16_t>(node_free(node) + size));
        changed = true;

        file->cursor_deleted[i] = 1;
        // Cursors at or after the gap step back one. After a removal at slot 3, a cursor on slot 5
        // goes to 4 and keeps its entry; one on slot 3 goes to 2, so its next step reaches the
        // entry that moved in.
        for (int m = 1; m < RF_CURSORS; ++m)
            if (file->cursor_index[m] != -1 && file->cursor_block[m] == block &&
                file->cursor_slot[m] != -1 && file->cursor_slot[m] >= slot)
                --file->cursor_slot[m];

        g->previous_piece = piece;
        if (piece & LAST_PIECE) {
            g->complete = true;
            return changed;
        }
    }
    // The leaf ended before the group was seen to end, so `complete` stays false and the caller
    // looks in the right sibling.
    return changed;
}

// Shared access, before a removal by key: the exact entry must be there (else -1) and no other
// process may hold its key lock (else -104). 0 when the removal may go on. Lock entries themselves
// are never locked. The caller's op_key and op_record are kept.
int16_t shared_removal_refused(RecordFile* file) {
    const int16_t i = file->op_index;
    // op_key may point at found_key, as it does after ix_next, so the search and the probe get a
    // copy that loading an entry cannot change.
    char text[PREFIXED_KEY_SIZE];
    const char* caller_key = file->op_key;
    const size_t n = caller_key ? strnlen(caller_key, sizeof text - 1) : 0;
    std::memcpy(text, caller_key, n);
    text[n] = 0;
    char* saved_key = file->op_key;
    char* saved_data = file->op_data;
    const int16_t saved_size = file->op_data_size;
    const int32_t record = file->op_record;

    int16_t result = rec_search(file, i, text, record, nullptr, 0);
    if (result > 0) result = RF_NOT_FOUND;
    if (result == RF_OK) {
        const int16_t test = key_lock_probe(file, i, text, record);
        // The caller's own lock permits the removal just as no lock does; any other probe result
        // is the refusal.
        result = test == RF_LOCKED_BY_SELF || test == RF_NOT_LOCKED ? int16_t{0} : test;
    }
    file->op_index = i;
    file->op_key = saved_key;
    file->op_data = saved_data;
    file->op_data_size = saved_size;
    file->op_record = record;
    return result;
}

}  // namespace

// Expects the cursor on the group's first entry and its leaf in the work area. Returns 0, 1 when
// the removal went on into a following leaf, or a negative failure.
int16_t ix_remove_group(RecordFile* file) {
    const int16_t i = file->op_index;
    uint8_t* work = engine().work;
    const int16_t first_block = file->cursor_block[i];
    const int16_t first_slot = file->cursor_slot[i];

    GroupState g{};
    g.previous_piece = LAST_PIECE;
    int16_t failure = 0;
    bool continued = false;

    int16_t block = first_block;
    // A leaf is written once, after all its pieces are out, and not at all when nothing was
    // removed from it.
    if (remove_in_leaf(file, block, first_slot, &g) && ix_write_node(file, work, block) != 0)
        failure = RF_IO_ERROR;
    for (int hops = 0; failure == 0 && !g.complete; ++hops) {
        const int16_t right = node_right(work);
        if (right == NO_BLOCK) break;
        // The hop limit ends a chain that loops, and the left link must name the leaf just
        // handled, or entries of an unrelated leaf could be removed.
        if (hops >= file->next_free_block || ix_load(file, right, 0, work) != 0 ||
            node_left(work) != block) {
            failure = RF_IO_ERROR;
            break;
        }
        block = right;
        continued = true;
        file->cursor_block[i] = block;
        if (remove_in_leaf(file, block, 0, &g) && ix_write_node(file, work, block) != 0)
            failure = RF_IO_ERROR;
    }

    // Back to just before the group, undoing the shifts made on the way. From first slot 3 the
    // cursor gets 2, and ix_next then reads slot 3, now the entry after the group. From slot 0 it
    // gets -1.
    file->cursor_block[i] = first_block;
    file->cursor_slot[i] = static_cast<int16_t>(first_slot - 1);
    file->cursor_deleted[i] = 1;
    if (failure != 0) {
        pos_forget(file->file_handle);
        hdr_counts_forget(file);
        // A new stamp makes the leaf hints of ix_search_at stale, so the next search descends from
        // the root.
        ++engine().leaf_stamp;
        return failure;
    }
    return continued ? 1 : 0;
}

int16_t ix_remove_key(RecordFile* file) {
    if (!rf_is_open(file)) return RF_NOT_OPEN;
    const int16_t i = file->op_index;
    if (!ix_index_ok(i)) return file->status = RF_BAD_ARGUMENT;
    // From here each way out passes through op_end_change, whose error takes precedence over the
    // removal's own result.
    if (op_begin_change(file) != 0) return file->status = RF_LOCK_FAILED;
    if (file->access_mode == RF_ACCESS_SHARED && i != RF_LOCK_INDEX) {
        const int16_t refused = shared_removal_refused(file);
        if (refused != 0) {
            const int16_t e = op_end_change(file);
            return file->status = e != 0 ? e : refused;
        }
    }
    file->detail_status = 0;
    key_release(file, i);

    char* caller_key = file->op_key;
    char* caller_data = file->op_data;
    const int16_t caller_size = file->op_data_size;
    uint8_t key[PREFIXED_KEY_SIZE];
    prefixed_key(key, i, caller_key);
    // ix_search takes the first byte of op_key as the index and the rest as text. Piece 0 equals
    // every piece of the record, so the search lands on the group's first entry.
    file->op_key = reinterpret_cast<char*>(key);
    file->op_piece = 0;

    int16_t result;
    const int16_t r = ix_search(file);
    // Below RF_NOT_FOUND the search itself failed. Positive results mean it stopped at a
    // neighbouring entry, which must not be removed.
    if (r < RF_NOT_FOUND) {
        result = RF_TREE_DAMAGED;
    } else if (r != 0) {
        result = RF_NOT_FOUND;
    } else {
        result = ix_remove_group(file) < 0 ? RF_IO_ERROR : 0;
    }

    // `key` is local, so op_key must not keep pointing at it after the return.
    file->op_key = caller_key;
    file->op_data = caller_data;
    file->op_data_size = caller_size;
    const int16_t e = op_end_change(file);
    if (e != 0) result = e;
    return file->status = result;
}

namespace {

// Shared access: the cursor's block and slot may be out of date, so the entry is removed by the
// cursor's key text and record number, and only under its key lock (lock entries need none).
int16_t remove_current_by_key(RecordFile* file) {
    const int16_t i = file->op_index;
    // The cursor's index number equals i only while it is on an entry: a failed search or a step
    // past the end stores i + 1, a step before the start lowers it by one.
    if (file->cursor_index[i] != i || file->cursor_deleted[i]) return file->status = RF_NOT_FOUND;
    if (i != RF_LOCK_INDEX && file->lock_state[i] != RF_LOCK_HELD) return file->status = RF_RECORD_LOCKED;
    key_release(file, i);
    // Copied because the search inside ix_remove_key rewrites the cursor's own key text.
    char text[RF_CURSOR_KEY_SIZE];
    std::memcpy(text, file->cursor_key_text[i], sizeof text);
    text[sizeof text - 1] = 0;
    char* caller_key = file->op_key;
    file->op_key = text;
    file->op_record = file->cursor_record[i];
    const uint16_t internal = file->internal_access;
    file->internal_access = 1;
    const int16_t r = ix_remove_key(file);
    file->internal_access = internal;
    file->op_key = caller_key == text ? file->found_key : caller_key;
    return file->status = r;
}

}  // namespace

int16_t ix_remove_current(RecordFile* file) {
    if (!rf_is_open(file)) return RF_NOT_OPEN;
    const int16_t i = file->op_index;
    if (!ix_index_ok(i)) return file->status = RF_BAD_ARGUMENT;
    if (file->access_mode == RF_ACCESS_SHARED) return remove_current_by_key(file);
    if (op_begin_change(file) != 0) return file->status = RF_LOCK_FAILED;

    int16_t result;
    if (file->cursor_index[i] == -1) {
        result = RF_NOT_FOUND;
    } else {
        // ix_remove_group edits the work area, so the cursor's leaf is read into it again; other
        // operations may have used it since.
        const int16_t r = ix_load(file, file->cursor_block[i], 0, engine().work);
        const int16_t slot = file->cursor_slot[i];
        if (r == RF_TREE_DAMAGED) {
            file->detail_status = r;
            result = RF_IO_ERROR;
        } else if (r != 0) {
            result = r;
        } else if (file->cursor_deleted[i] || slot < 0 || slot >= node_count(engine().work)) {
            // After a removal the slot names the entry before the removed group, so without the
            // cursor_deleted test a second call would remove that neighbour.
            result = RF_NOT_FOUND;
        } else {
            result = ix_remove_group(file) < 0 ? RF_IO_ERROR : 0;
        }
    }
    const int16_t e = op_end_change(file);
    if (e != 0) result = e;
    return file->status = result;
}
