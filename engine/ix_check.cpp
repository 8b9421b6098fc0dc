#include "engine/ix_check.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "engine/blk.h"
#include "engine/context.h"

namespace {

constexpr int BLOCK_NUMBERS = MAX_BLOCK_NUMBER + 1;

struct Walk {
    RecordFile* file;
    TreeCheck* out;
    EntryVisitor visit;
    void* context;
    // One bit per block number: block 19 is bit 3 of byte 2.
    uint8_t seen[BLOCK_NUMBERS / 8 + 1];
    // Indexed by level, leaves at 0; NO_BLOCK until the first node of the level is met.
    int16_t level_last[DESCENT_PATH_SIZE];        // last node met on each level
    int16_t level_last_right[DESCENT_PATH_SIZE];  // and its right link
    // A copy, because the node it came from sits in a visit_node buffer that is gone when the next
    // leaf is checked.
    uint8_t previous[MAX_ENTRY_LENGTH + 1];       // the leaf entry before, in chain order
    bool have_previous;
    bool group_open;          // the previous entry was a piece without LAST_PIECE
    int next_piece;
};

// Returns false in all cases, so a caller records the problem and fails in one statement. A second
// call would overwrite the first text, so callers must stop at once.
__attribute__((format(printf, 2, 3))) bool damaged(Walk& w, const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::vsnprintf(w.out->problem, sizeof w.out->problem, format, args);
    va_end(args);
    return false;
}

// The entries below a child lie between the separators on either side of it, in the order the
// descent compares them.
bool within(const EntryView& e, const EntryView* lower, const EntryView* upper) {
    // Both bounds are inclusive. A null bound is open, as on the outer edges of the tree.
    return (!lower || entry_loose_order(*lower, e) <= 0) && (!upper || entry_loose_order(e, *upper) <= 0);
}

// Needs the entries in chain order across leaves, since order and piece numbers are judged against
// the entry before. A group of three pieces runs 0, 1, 2 with LAST_PIECE on the 2; after piece 0
// the group is open and next_piece is 1, so a piece 2 at that point is a break.
bool check_leaf_entry(Walk& w, int16_t block, int slot, const EntryView& e, const EntryView* lower,
                      const EntryView* upper) {
    if (!within(e, lower, upper))
        return damaged(w, "block %d slot %d: entry outside the bounds of its parent's separators", block, slot);
    if (w.have_previous && entry_order(entry_view(w.previous), e) > 0)
        return damaged(w, "block %d slot %d: entry out of order", block, slot);
    const int number = e.piece & PIECE_NUMBER_MASK;
    if (w.group_open) {
        if (!entry_same_group(e, entry_view(w.previous)) || number != w.next_piece)
            return damaged(w, "block %d slot %d: piece group broken before this entry", block, slot);
    } else if (number != 0) {
        return damaged(w, "block %d slot %d: piece without the first piece of its group", block, slot);
    }
    w.group_open = !(e.piece & LAST_PIECE);
    w.next_piece = number + 1;
    // The length byte does not count itself, hence one byte more.
    std::memcpy(w.previous, e.at, static_cast<size_t>(e.length) + 1);
    w.have_previous = true;
    ++w.out->entries;
    if (e.at[1] == RF_DATA_INDEX && number == 0) ++w.out->records;
    // The index byte comes from the file, so it is bounded before it serves as a subscript.
    if (number == 0 && e.at[1] < RF_CURSORS) ++w.out->index_records[e.at[1]];
    if (w.visit) w.visit(e, w.context);
    return true;
}

bool visit_node(Walk& w, int16_t block, int depth, const EntryView* lower, const EntryView* upper);

// Reads block `block` as a node of the level `depth` stands for and checks what it holds on its
// own and its links to its neighbours on the level: false (damage noted) when anything is wrong.
bool read_node(Walk& w, int16_t block, int level, uint8_t* node) {
    RecordFile* file = w.file;
    if (block < 0 || block >= file->next_free_block)
        return damaged(w, "block %d is at or past next_free_block %d", block, file->next_free_block);
    if (w.seen[block / 8] & (1u << (block % 8))) return damaged(w, "block %d reached twice", block);
    w.seen[block / 8] = static_cast<uint8_t>(w.seen[block / 8] | (1u << (block % 8)));
    const int16_t r = blk_read(file, block, node);
    if (r != 0) return damaged(w, "block %d cannot be read (%s)", block, rf_status_name(r));
    NodeFault fault{};
    if (!node_validate(node, level, file->next_free_block, &fault)) {
        if (fault.slot < 0) return damaged(w, "block %d: %s", block, fault.what);
        return damaged(w, "block %d slot %d: %s", block, fault.slot, fault.what);
    }
    ++w.out->blocks;
    if (node_left(node) != w.level_last[level])
        return damaged(w, "block %d: left link does not name the node before it, block %d", block,
                       w.level_last[level]);
    if (w.level_last[level] != NO_BLOCK && w.level_last_right[level] != block)
        return damaged(w, "block %d: right link does not name the node after it, block %d",
                       w.level_last[level], block);
    w.level_last[level] = block;
    w.level_last_right[level] = node_right(node);
    for (int b = NODE_ENTRIES + node_used(node); b < BLOCK_SIZE; ++b)
        if (node[b] != 0) return damaged(w, "block %d: bytes after the last entry are not zero", block);
    return true;
}

// The children of branch node `node`, each checked to hold only entries between the separators on
// either side of it.
bool visit_children(Walk& w, int16_t block, int depth, const uint8_t* node, const EntryView* lower,
                    const EntryView* upper) {
    const int count = node_count(node);
    // A split leaves the split entry as the old node's last entry, its child shared with the new
    // right sibling as that sibling's first child: such a child belongs to the sibling.
    int16_t shared_child = NO_BLOCK;
    if (count > 0 && node_right(node) != NO_BLOCK) {
        uint8_t right[BLOCK_SIZE];
        if (blk_read(w.file, node_right(node), right) == 0) shared_child = node_first_child(right);
    }
    const EntryView* left_bound = lower;
    int16_t child = node_first_child(node);
    int off = NODE_ENTRIES;
    EntryView sep{};
    for (int s = 0; s <= count; ++s) {
        const EntryView* right_bound = upper;
        EntryView next{};
        if (s < count) {
            next = entry_view(node + off);
            if (!within(next, lower, upper) || (s > 0 && entry_loose_order(sep, next) > 0))
                return damaged(w, "block %d slot %d: separator out of order", block, s);
            right_bound = &next;
        }
        if (!(s == count && child == shared_child) && !visit_node(w, child, depth + 1, left_bound, right_bound))
            return false;
        if (s == count) break;
        sep = next;
        left_bound = &sep;
        child = entry_child(sep);
        off += next.length + 1;
    }
    return true;
}

bool visit_node(Walk& w, int16_t block, int depth, const EntryView* lower, const EntryView* upper) {
    const int level = w.file->tree_height - 1 - depth;
    uint8_t node[BLOCK_SIZE];
    if (!read_node(w, block, level, node)) return false;
    if (level != 0) return visit_children(w, block, depth, node, lower, upper);
    if (node_first_child(node) != 0) return damaged(w, "block %d: leaf with a first child", block);
    int off = NODE_ENTRIES;
    for (int s = 0; s < node_count(node); ++s) {
        const EntryView e = entry_view(node + off);
        if (!check_leaf_entry(w, block, s, e, lower, upper)) return false;
        off += e.length + 1;
    }
    return true;
}

}  // namespace

int16_t ix_check(RecordFile* file, int64_t file_size, TreeCheck* out, EntryVisitor visit, void* context) {
    *out = TreeCheck{};
    static Walk w;
    w = Walk{};
    w.file = file;
    w.out = out;
    w.visit = visit;
    w.context = context;
    for (int l = 0; l < DESCENT_PATH_SIZE; ++l) w.level_last[l] = w.level_last_right[l] = NO_BLOCK;

    bool sound;
    if (file->tree_height < 1 || file->tree_height > DESCENT_PATH_SIZE)
        sound = damaged(w, "tree_height %d out of range", file->tree_height);
    else if (file->next_free_block < 1 || file->next_free_block > file->block_extent)
        sound = damaged(w, "next_free_block %d is past block_extent %d", file->next_free_block,
                        file->block_extent);
    else if (file_size >= 0 && (int64_t{file->block_extent} + 1) * BLOCK_SIZE > file_size)
        sound = damaged(w, "block_extent %d is past the end of the file (%d blocks)", file->block_extent,
                        static_cast<int>(file_size / BLOCK_SIZE - 1));
    else if (file->root_block < 0 || file->root_block >= file->next_free_block)
        sound = damaged(w, "root_block %d is at or past next_free_block %d", file->root_block,
                        file->next_free_block);
    else
        sound = visit_node(w, file->root_block, 0, nullptr, nullptr);

    if (sound)
        for (int l = 0; l < file->tree_height; ++l)
            if (w.level_last_right[l] != NO_BLOCK) {
                sound = damaged(w, "block %d: last node of its level has a right link", w.level_last[l]);
                break;
            }
    if (sound && w.group_open) sound = damaged(w, "piece group without its last piece at the end of the tree");
    // The stored counts are a cache: one that differs from the tree is put right in the handle
    // (stored so by the next commit) and said, but is no damage.
    for (int i = 1; sound && i <= RF_MAX_INDEX; ++i)
        if (file->index_count[i] >= 0 && file->index_count[i] != out->index_records[i]) {
            out->counts_stale = true;
            file->index_count[i] = out->index_records[i];
        }
    return sound ? 0 : RF_TREE_DAMAGED;
}
