// Searching the tree from the root, and stepping a cursor along the leaves.
#include <cstring>

#include "engine/context.h"
#include "engine/ix.h"
#include "engine/ix_node.h"
#include "engine/ix_tree.h"

namespace {

struct Triple {
    uint8_t key[PREFIXED_KEY_SIZE];
    int key_size;
    int32_t record;
    uint8_t piece;
};

Triple triple_from_handle(const RecordFile* file) {
    Triple t{};
    const char* key = file->op_key;
    t.key_size = prefixed_key(t.key, key ? static_cast<uint8_t>(key[0]) : 0, key ? key + 1 : nullptr);
    t.record = file->op_record;
    t.piece = static_cast<uint8_t>(file->op_piece);
    return t;
}

// The entry whose length byte is at `at` against the triple, in tree order, read in place: negative,
// 0 or positive. The node has passed validation, so the entry's key ends with a zero inside it.
// The keys are compared eight bytes at a time, as big-endian words, over the triple's key with its
// zero but never past the entry's own bytes: an entry's key is shorter than that only when its zero
// comes first, which makes the two differ inside it.
int compare_in_place(const uint8_t* at, const Triple& t) {
    const uint8_t* mine = at + 1;
    const int n = t.key_size < at[0] ? t.key_size : at[0];
    int i = 0;
    for (; i + 8 < n; i += 8) {  // the last byte is left to the loop below, which stops at the zero
        uint64_t a, b;
        std::memcpy(&a, mine + i, 8);
        std::memcpy(&b, t.key + i, 8);
        if (a != b) {
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
            a = __builtin_bswap64(a);
            b = __builtin_bswap64(b);
#endif
            return a < b ? -1 : 1;
        }
    }
    for (;; ++i) {
        if (mine[i] != t.key[i]) return mine[i] < t.key[i] ? -1 : 1;
        if (t.key[i] == 0) break;
    }
    // Equal keys through the zero at i: the record number and the piece byte follow it.
    const int32_t record = le_get32(mine + i + 1);
    if (record != t.record) return record < t.record ? -1 : 1;
    if ((t.piece & PIECE_NUMBER_MASK) == 0) return 0;
    return static_cast<int>(mine[i + 5]) - static_cast<int>(t.piece);
}

// Slot of the first entry of the node that compares equal to or above the triple (count if none),
// and, in an internal node, the child left of it. A binary search over the entries' offsets (the
// cached node's table, or one pass that finds them): the entries of a node are in ascending order.
int16_t scan_node(const uint8_t* node, const Triple& t, int16_t* child, const int16_t* table = nullptr) {
    const int count = node_count(node);
    int16_t found[NODE_MAX_ENTRIES];
    const int16_t* offsets = table;
    if (offsets == nullptr) {
        int off = NODE_ENTRIES;
        for (int s = 0; s < count; ++s) {
            found[s] = static_cast<int16_t>(off);
            off += node[off] + 1;
        }
        offsets = found;
    }
    int low = 0;
    int high = count;
    while (low < high) {
        const int mid = (low + high) / 2;
        if (compare_in_place(node + offsets[mid], t) < 0) low = mid + 1;
        else high = mid;
    }
    if (child && low > 0) *child = separator_child(node + offsets[low - 1]);
    return static_cast<int16_t>(low);
}

// From the root to the leaf whose range holds the triple. The nodes above the leaves are read in
// place in the cache; the leaf is left in the work area.
// `leaf_offsets`, when given, gets the cached leaf's table of entry offsets, which also fits the
// copy in the work area until the next block is looked up.
int16_t descend(RecordFile* file, const Triple& t, IxPosition* where, const int16_t** leaf_offsets = nullptr) {
    EngineContext& ctx = engine();
    uint8_t* work = ctx.work;
    int16_t block = file->root_block;
    const int root_level = file->tree_height - 1;
    if (root_level < 0 || root_level >= DESCENT_PATH_SIZE) return RF_TREE_DAMAGED;
    ctx.descent_leaf = NO_BLOCK;
    ctx.descent_hopped = 0;
    int16_t r;
    for (int level = root_level; level > 0; --level) {
        const uint8_t* node = nullptr;
        const int16_t* offsets = nullptr;
        r = ix_peek(file, block, level, &node, &offsets);
        if (r != 0) return r;
        ctx.descent_path[level] = block;
        int16_t candidate = node_first_child(node);
        int16_t slot = scan_node(node, t, &candidate, offsets);
        ctx.descent_slot[level] = slot;
        // Every entry below the triple: the range may go on in a right sibling split off after
        // this node's parent was read. A sibling that does not link back ends the scan.
        for (int hops = 0; slot == node_count(node) && node_right(node) != NO_BLOCK; ++hops) {
            if (hops >= file->next_free_block) break;
            const int16_t right = node_right(node);
            const uint8_t* sibling = nullptr;
            r = ix_peek(file, right, level, &sibling, &offsets);
            if (r != 0) return r;
            if (node_left(sibling) != block) break;
            node = sibling;
            block = right;
            ctx.descent_path[level] = block;
            candidate = node_first_child(node);
            slot = scan_node(node, t, &candidate, offsets);
            ctx.descent_hopped = 1;
        }
        block = candidate;
    }
    const uint8_t* leaf = nullptr;
    const int16_t* offsets = nullptr;
    r = ix_peek(file, block, 0, &leaf, &offsets);
    if (r != 0) return r;
    where->block = block;
    where->slot = scan_node(leaf, t, nullptr, offsets);
    std::memcpy(work, leaf, BLOCK_SIZE);
    ctx.descent_leaf = block;
    if (leaf_offsets) *leaf_offsets = offsets;
    return 0;
}

// The leaf each index's last search inside a change reached, per file: a search of the same index
// that falls inside it starts there instead of at the root. A leaf holds a range of the tree's
// order; blocks are never freed, so a block that passes the node check as a leaf is a leaf of the
// tree with its own range. When the triple lies between two of its entries (or beyond the last
// entry of the rightmost leaf, before the first of the leftmost), that range holds it and the
// descent would end in this leaf at the same slot. Anything else descends from the root.
// Shared access never uses it, since another process may change the tree between two locks.
// An index whose keys come in no order (titles, names) seldom falls in the same leaf twice: after
// misses in a row its hint is tried again only after 1, 3, 7, ... searches, at most HINT_RETRY, so
// that it costs next to nothing; one that mostly falls in its last leaf tries again at once.
constexpr int HINT_RETRY = 31;

struct LeafHints {
    int16_t owner = -1;    // operating-system handle of the file the leaves belong to
    uint32_t stamp = 0;    // EngineContext::leaf_stamp when they were noted
    int16_t leaf[RF_CURSORS];
    uint8_t wait[RF_CURSORS];    // searches left before the hint is tried again after a miss
    uint8_t misses[RF_CURSORS];  // misses in a row
};

LeafHints& leaf_hints() {
    static LeafHints h;
    return h;
}

bool leaf_hints_usable(const RecordFile* file) {
    return file->access_mode == RF_ACCESS_EXCLUSIVE && file->write_depth > 0;
}

void note_leaf(const RecordFile* file, int16_t i, int16_t block) {
    LeafHints& h = leaf_hints();
    const uint32_t stamp = engine().leaf_stamp;
    if (h.owner != file->file_handle || h.stamp != stamp) {
        for (int16_t& l : h.leaf) l = NO_BLOCK;
        for (uint8_t& w : h.wait) w = 0;
        for (uint8_t& m : h.misses) m = 0;
        h.owner = file->file_handle;
        h.stamp = stamp;
    }
    h.leaf[i] = block;
}

// The search's leaf and slot from the hinted leaf, left in the work area: false when there is no
// hint or it does not show that the leaf holds the triple (or room for `room` bytes).
bool hinted_leaf(RecordFile* file, int16_t i, const Triple& t, int room, IxPosition* where,
                 const int16_t** leaf_offsets) {
    LeafHints& h = leaf_hints();
    if (h.owner != file->file_handle || h.stamp != engine().leaf_stamp || h.leaf[i] == NO_BLOCK) return false;
    if (h.wait[i] > 0) {
        --h.wait[i];
        return false;
    }
    const int16_t block = h.leaf[i];
    const uint8_t* leaf = nullptr;
    const int16_t* offsets = nullptr;
    if (ix_peek(file, block, 0, &leaf, &offsets) != 0) return false;
    const int count = node_count(leaf);
    const int16_t slot = scan_node(leaf, t, nullptr, offsets);
    if ((slot == 0 && node_left(leaf) != NO_BLOCK) || (slot == count && node_right(leaf) != NO_BLOCK)) {
        if (h.misses[i] < 8) ++h.misses[i];
        const int wait = (1 << (h.misses[i] - 1)) - 1;
        h.wait[i] = static_cast<uint8_t>(wait < HINT_RETRY ? wait : HINT_RETRY);
        return false;
    }
    // A leaf that must split takes the descent, whose path the split goes back up.
    h.misses[i] = 0;
    if (node_free(leaf) < room) return false;
    EngineContext& ctx = engine();
    // No path was taken: nothing may go by the last descent's.
    ctx.descent_leaf = NO_BLOCK;
    ctx.descent_hopped = 0;
    where->block = block;
    where->slot = slot;
    std::memcpy(ctx.work, leaf, BLOCK_SIZE);
    *leaf_offsets = offsets;
    return true;
}

// True when the cursor's copies describe the entry a step starts from (or the entry just removed
// there), so that the entry the step reaches can be checked against them.
bool cursor_on_entry(const RecordFile* file, int16_t i, int count) {
    const int16_t slot = file->cursor_slot[i];
    return ix_index_ok(file->cursor_index[i]) &&
           ((slot >= 0 && slot < count) || (file->cursor_deleted[i] && slot == -1));
}

// The entry's place against the cursor's copies in the full order of the tree (prefixed key,
// record number, piece byte): negative, 0 or positive.
int compare_with_cursor(const EntryView& e, const RecordFile* file, int16_t i) {
    uint8_t key[PREFIXED_KEY_SIZE];
    const int size = prefixed_key(key, file->cursor_index[i], file->cursor_key_text[i]);
    const int c = entry_compare(e, key, size, file->cursor_record[i], 0);
    return c != 0 ? c : static_cast<int>(e.piece) - static_cast<int>(file->cursor_piece[i]);
}

}  // namespace

int16_t ix_search_at(RecordFile* file, IxPosition* where, int room) {
    const int16_t i = file->op_index;
    if (!ix_index_ok(i)) return file->status = RF_BAD_ARGUMENT;
    const Triple t = triple_from_handle(file);
    IxPosition pos{};
    const int16_t* offsets = nullptr;
    const bool hints = leaf_hints_usable(file);
    if (!hints || !hinted_leaf(file, i, t, room, &pos, &offsets)) {
        const int16_t d = descend(file, t, &pos, &offsets);
        if (d != 0) {
            file->detail_status = d;
            return file->status = RF_TREE_DAMAGED;
        }
        if (hints) note_leaf(file, i, pos.block);
    }
    if (offsets != nullptr)
        pos.offset = pos.slot < node_count(engine().work) ? offsets[pos.slot]
                                                         : static_cast<int16_t>(NODE_ENTRIES + node_used(engine().work));
    if (where) *where = pos;

    uint8_t* work = engine().work;
    int16_t block = pos.block;
    int16_t slot = pos.slot;
    bool found = slot < node_count(work);
    if (!found) {
        offsets = nullptr;  // the walk looks up other leaves
        const LeafWalk walk = ix_walk_leaves(file, block, +1);
        if (walk.found != NO_BLOCK) {
            block = walk.found;
            slot = 0;
            found = true;
        } else {
            block = walk.last;
            slot = walk.last == pos.block ? pos.slot : walk.last_count;
        }
    }
    file->cursor_deleted[i] = 0;
    if (!found) {
        file->cursor_block[i] = block;
        file->cursor_slot[i] = slot;
        file->cursor_index[i] = static_cast<int16_t>(i + 1);
        ix_clear_cursor_copy(file, i);
        ix_clear_found(file);
        return file->status = RF_NOT_FOUND;
    }
    const EntryView e = entry_view(work + (offsets ? offsets[slot] : entry_offset(work, slot)));
    const int c = entry_compare(e, t.key, t.key_size, t.record, t.piece);
    const bool same_key = entry_key_equals(e, t.key, t.key_size);
    ix_load_entry_from(file, work, block, slot, offsets);
    return file->status = c == 0 ? 0 : same_key ? 1 : 2;
}

int16_t ix_search(RecordFile* file) { return ix_search_at(file, nullptr); }

int16_t ix_descend(RecordFile* file, const uint8_t* key, int key_size, int32_t record, uint8_t piece,
                   IxPosition* where) {
    Triple t{};
    if (key_size < 2 || key_size > PREFIXED_KEY_SIZE) return RF_BAD_ARGUMENT;
    std::memcpy(t.key, key, static_cast<size_t>(key_size));
    t.key_size = key_size;
    t.record = record;
    t.piece = piece;
    return descend(file, t, where);
}

bool ix_same_descent(RecordFile* file, const uint8_t* key, int key_size, int32_t record) {
    EngineContext& ctx = engine();
    if (ctx.descent_leaf == NO_BLOCK || ctx.descent_hopped || key_size < 2 || key_size > PREFIXED_KEY_SIZE)
        return false;
    Triple t{};
    std::memcpy(t.key, key, static_cast<size_t>(key_size));
    t.key_size = key_size;
    t.record = record;
    int16_t block = file->root_block;
    for (int level = file->tree_height - 1; level > 0; --level) {
        if (level >= DESCENT_PATH_SIZE || block != ctx.descent_path[level]) return false;
        const uint8_t* node = nullptr;
        const int16_t* offsets = nullptr;
        if (ix_peek(file, block, level, &node, &offsets) != 0) return false;
        // The slot the descent took, checked against its two neighbours alone: the entry left of
        // it below the triple, the one at it not below. In a node whose entries are in order, as
        // the engine writes them, that is the slot a search would take, for two comparisons in
        // place of a search.
        const int slot = ctx.descent_slot[level];
        const int count = node_count(node);
        if (slot < 0 || slot > count) return false;
        const auto at = [&](int s) { return node + (offsets ? offsets[s] : entry_offset(node, s)); };
        if (slot > 0 && compare_in_place(at(slot - 1), t) >= 0) return false;
        if (slot < count && compare_in_place(at(slot), t) < 0) return false;
        block = slot > 0 ? separator_child(at(slot - 1)) : node_first_child(node);
    }
    return block == ctx.descent_leaf;
}

int16_t ix_next(RecordFile* file) {
    const int16_t i = file->op_index;
    if (!ix_index_ok(i)) return file->status = RF_BAD_ARGUMENT;
    // Shared access re-finds the cursor's entry by searching before it steps; it slots in here.
    if (file->cursor_index[i] == -1) {
        ix_clear_found(file);
        return file->status;
    }
    uint8_t* work = engine().work;
    const int16_t block = file->cursor_block[i];
    // The next entry of the same leaf is read in place; the walk to a following leaf needs the
    // leaf in the work area.
    const uint8_t* leaf = nullptr;
    const int16_t* offsets = nullptr;
    int16_t r = ix_peek(file, block, 0, &leaf, &offsets);
    if (r != 0 && r != RF_TREE_DAMAGED) return file->status = r;
    if (r == 0) {
        int slot = file->cursor_slot[i] + 1;
        if (slot < 0) slot = 0;
        if (slot < node_count(leaf)) {
            ix_load_entry_from(file, leaf, block, static_cast<int16_t>(slot), offsets);
            file->cursor_deleted[i] = 0;
            file->op_key = file->found_key;
            return file->status = 0;
        }
        std::memcpy(work, leaf, BLOCK_SIZE);
    }

    // Past the leaf's last entry: on along the chain.
    bool found = false;
    if (r == 0) {
        const int count = node_count(work);
        const bool checked = cursor_on_entry(file, i, count);
        const LeafWalk walk = ix_walk_leaves(file, block, +1);
        // A chain that leads back to entries already passed is a cycle: it ends here.
        if (walk.found != NO_BLOCK && checked &&
            compare_with_cursor(entry_view(work + NODE_ENTRIES), file, i) <= 0) {
            file->detail_status = RF_TREE_DAMAGED;
            file->cursor_block[i] = block;
            file->cursor_slot[i] = static_cast<int16_t>(count);
        } else if (walk.found != NO_BLOCK) {
            ix_load_entry(file, walk.found, 0);
            found = true;
        } else {
            file->cursor_block[i] = walk.last;
            file->cursor_slot[i] = walk.last_count;
        }
    } else {
        file->detail_status = RF_TREE_DAMAGED;
    }
    file->cursor_deleted[i] = 0;
    if (found) {
        file->op_key = file->found_key;
        return file->status = 0;
    }
    file->cursor_index[i] = static_cast<int16_t>(file->cursor_index[i] + 1);
    ix_clear_found(file);
    return file->status;
}

int16_t ix_prev(RecordFile* file) {
    const int16_t i = file->op_index;
    if (!ix_index_ok(i)) return file->status = RF_BAD_ARGUMENT;
    if (file->cursor_index[i] == -1) {
        ix_clear_found(file);
        return file->status;
    }
    if (file->cursor_deleted[i] && file->cursor_slot[i] != -1) {
        file->cursor_deleted[i] = 0;
        return ix_current(file);
    }
    uint8_t* work = engine().work;
    const int16_t block = file->cursor_block[i];
    const int16_t r = ix_load(file, block, 0, work);
    if (r != 0 && r != RF_TREE_DAMAGED) return file->status = r;

    bool found = false;
    if (r == 0) {
        const int count = node_count(work);
        const bool checked = cursor_on_entry(file, i, count);
        int slot = file->cursor_slot[i];
        if (slot < -1) slot = -1;
        if (slot > count) slot = count;
        if (slot != -1) --slot;
        if (slot != -1) {
            ix_load_entry(file, block, static_cast<int16_t>(slot));
            found = true;
        } else {
            const LeafWalk walk = ix_walk_leaves(file, block, -1);
            if (walk.found != NO_BLOCK && checked &&
                compare_with_cursor(entry_view(work + entry_offset(work, node_count(work) - 1)), file, i) >= 0) {
                file->detail_status = RF_TREE_DAMAGED;
                file->cursor_block[i] = block;
                file->cursor_slot[i] = -1;
            } else if (walk.found != NO_BLOCK) {
                ix_load_entry(file, walk.found, static_cast<int16_t>(node_count(work) - 1));
                found = true;
            } else {
                file->cursor_block[i] = walk.last;
                file->cursor_slot[i] = -1;
            }
        }
    } else {
        file->detail_status = RF_TREE_DAMAGED;
    }
    file->cursor_deleted[i] = 0;
    if (found) {
        file->op_key = file->found_key;
        return file->status = 0;
    }
    file->cursor_index[i] = static_cast<int16_t>(file->cursor_index[i] - 1);
    ix_clear_found(file);
    return file->status;
}

int16_t ix_current(RecordFile* file) {
    const int16_t i = file->op_index;
    if (!ix_index_ok(i)) return file->status = RF_BAD_ARGUMENT;
    if (file->cursor_index[i] == -1) {
        ix_clear_found(file);
        return file->status;
    }
    uint8_t* work = engine().work;
    const int16_t block = file->cursor_block[i];
    const int16_t r = ix_load(file, block, 0, work);
    if (r == RF_TREE_DAMAGED) {
        file->detail_status = r;
        ix_clear_found(file);
        return file->status;
    }
    if (r != 0) return file->status = r;
    const int16_t slot = file->cursor_slot[i];
    if (file->cursor_deleted[i] || slot < 0 || slot >= node_count(work)) {
        ix_clear_found(file);
        return file->status;
    }
    ix_load_entry(file, block, slot);
    return file->status = 0;
}
