// Building position summaries, answering from them, and keeping them exact as the tree changes.
#include <cstring>

#include "engine/context.h"
#include "engine/hdr.h"
#include "engine/ix_node.h"
#include "engine/ix_tree.h"
#include "engine/pos.h"
#include "engine/pos_file.h"

namespace {

// An owner of -1 marks a summary as free. The first call sets it in all of them, so that comparing
// owners with file handles works from the start.
PosState& positions() {
    PosState& state = engine().positions;
    if (!state.ready) {
        for (PosSummary& s : state.summaries) s.owner = -1;
        state.ready = true;
    }
    return state;
}

// An entry is a length byte, an index byte, the key text with its zero, four more bytes and then
// the piece byte. With the key "ab", k is 2, the zero is at 4 and the piece byte at 9.
uint8_t piece_of(const uint8_t* entry) {
    const auto* text = entry + 2;
    const size_t k = std::strlen(reinterpret_cast<const char*>(text));
    return entry[7 + k];
}

// Only an entry with piece number 0 counts as a record; entries with higher numbers are passed
// over in every count.
bool is_record(const uint8_t* entry) { return (piece_of(entry) & PIECE_NUMBER_MASK) == 0; }

// `at` is never cleared, so it may still hold places from an earlier run. An answer counts only
// when `block` at that place names the same block; otherwise the leaf is not in the run and the
// result is -1.
int32_t position_of(const PosSummary& s, int16_t block) {
    if (block < 0 || block >= POS_MAX_LEAVES) return -1;
    const int32_t p = s.at[block];
    return p >= 0 && p < s.leaves && s.block[p] == block ? p : -1;
}

// The first `prefix_valid` elements of `before` are right. This only ever lowers that limit, so a
// later change further right cannot hide an earlier one.
void stale_from(PosSummary& s, int32_t p) {
    if (s.prefix_valid > p) s.prefix_valid = p;
}

// Puts a leaf into the run at position p.
void insert_leaf(PosSummary& s, int32_t p, int16_t block, int records) {
    // A run that is full, or a block number `at` has no room for, costs the summary: it is
    // dropped, and the next pos_get builds one again.
    if (s.leaves >= POS_MAX_LEAVES || block < 0 || block >= POS_MAX_LEAVES) {
        pos_drop(&s);
        return;
    }
    // With p equal to `leaves` nothing moves and the leaf is appended.
    const auto moved = static_cast<size_t>(s.leaves - p);
    std::memmove(s.block + p + 1, s.block + p, moved * sizeof s.block[0]);
    std::memmove(s.count + p + 1, s.count + p, moved * sizeof s.count[0]);
    s.block[p] = block;
    s.count[p] = static_cast<int16_t>(records);
    ++s.leaves;
    // Each leaf from p on now has a new place, so its way back through `at` is rewritten too.
    for (int32_t j = p; j < s.leaves; ++j) s.at[s.block[j]] = static_cast<int16_t>(j);
    stale_from(s, p);
}

// Leaves counting 4, 3 and 5 records get 0, 4 and 7 before them. Only the stale tail is worked
// out.
void bring_prefix_up_to_date(PosSummary& s) {
    for (int32_t j = s.prefix_valid; j < s.leaves; ++j)
        s.before[j] = j == 0 ? 0 : s.before[j - 1] + s.count[j - 1];
    s.prefix_valid = s.leaves;
}

// Whether `leaf`, the run's leaf p, is what the summary says of it: a leaf holding the listed count
// of the index's records, linked to the listed neighbours, the last one ending the index.
bool leaf_matches(const PosSummary& s, int32_t p, const uint8_t* leaf) {
    if (node_level(leaf) != 0) return false;
    bool beyond = false;
    if (pos_leaf_records(leaf, s.index, &beyond) != s.count[p]) return false;
    if (p > 0 && node_left(leaf) != s.block[p - 1]) return false;
    if (p + 1 < s.leaves) return !beyond && node_right(leaf) == s.block[p + 1];
    return beyond || node_right(leaf) == NO_BLOCK;
}

uint32_t index_bit(int16_t index) { return uint32_t{1} << (index & 31); }

// Walks the index's leaves from the leaf where its first entry would go, into `s`.
int16_t build(RecordFile* file, int16_t index, PosSummary& s, const PosLeafFacts* facts) {
    uint8_t key[2] = {static_cast<uint8_t>(index), 0};
    IxPosition where{};
    const int16_t r = ix_descend(file, key, sizeof key, 0, 0, &where);
    if (r != 0) return r;
    s.index = index;
    // What the last close saved, when it still describes the file and starts at the leaf the
    // descent found (which is in the work area now); the rest is confirmed leaf by leaf.
    if ((file->positions_refused & index_bit(index)) == 0 && pos_file_load(file, index, s)) {
        s.from_file = true;
        std::memset(s.confirmed, 0, static_cast<size_t>(s.leaves));
        if (s.block[0] == where.block && leaf_matches(s, 0, engine().work)) {
            s.confirmed[0] = 1;
            return RF_OK;
        }
        file->positions_refused |= index_bit(index);
    }
    s.from_file = false;
    // The first leaf is in the work area; the others are read in place, or known from `facts`.
    const uint8_t* leaf = engine().work;
    int16_t block = where.block;
    s.leaves = 0;
    auto known = [facts](int16_t b) { return b >= 0 && b < facts->blocks && facts->leaf[static_cast<size_t>(b)] != 0; };
    if (facts != nullptr && !known(block)) return RF_TREE_DAMAGED;
    for (int hops = 0;; ++hops) {
        if (position_of(s, block) >= 0 || s.leaves >= POS_MAX_LEAVES) return RF_TREE_DAMAGED;  // a cycle
        bool beyond = false;
        s.block[s.leaves] = block;
        if (facts != nullptr) {
            s.count[s.leaves] = static_cast<int16_t>(facts->records_of(block, index));
            beyond = facts->top[static_cast<size_t>(block)] > index;
        } else {
            s.count[s.leaves] = static_cast<int16_t>(pos_leaf_records(leaf, index, &beyond));
        }
        s.at[block] = static_cast<int16_t>(s.leaves);
        ++s.leaves;
        const int16_t right = facts != nullptr ? facts->right[static_cast<size_t>(block)] : node_right(leaf);
        if (beyond || right == NO_BLOCK) break;
        if (hops >= file->next_free_block) return RF_TREE_DAMAGED;
        if (facts != nullptr) {
            if (!known(right) || facts->left[static_cast<size_t>(right)] != block) return RF_TREE_DAMAGED;
        } else {
            const int16_t loaded = ix_peek(file, right, 0, &leaf);
            if (loaded != 0) return loaded;
            if (node_left(leaf) != block) return RF_TREE_DAMAGED;
        }
        block = right;
    }
    s.prefix_valid = 0;
    // The tree's count is the truth; a stored one that differs is stale (another program changed
    // the leaves without the header) and is put right here, and stored so by the next commit.
    int64_t total = 0;
    for (int32_t j = 0; j < s.leaves; ++j) total += s.count[j];
    if (file->index_count[index] >= 0 && file->index_count[index] != total) file->counts_stale = 1;
    file->index_count[index] = static_cast<int32_t>(total);
    return RF_OK;
}

}  // namespace

// `beyond` is only ever set to true, so the caller must start it at false. The length byte does
// not count itself, hence the step of e[0] + 1.
int pos_leaf_records(const uint8_t* node, int16_t index, bool* beyond) {
    const int count = node_count(node);
    int records = 0;
    int off = NODE_ENTRIES;
    for (int slot = 0; slot < count; ++slot) {
        const uint8_t* e = node + off;
        if (e[1] > index) {
            *beyond = true;
            break;
        }
        if (e[1] == index && is_record(e)) ++records;
        off += e[0] + 1;
    }
    return records;
}

// `nth` counts from 0 and only records of this index, while the slot returned counts every entry.
// In a leaf with records of indexes 1, 2 and 2, nth 1 of index 2 is slot 2. The result is -1 when
// the leaf has too few.
int pos_leaf_slot(const uint8_t* node, int16_t index, int nth) {
    const int count = node_count(node);
    int off = NODE_ENTRIES;
    for (int slot = 0; slot < count; ++slot) {
        const uint8_t* e = node + off;
        if (e[1] > index) break;
        if (e[1] == index && is_record(e) && nth-- == 0) return slot;
        off += e[0] + 1;
    }
    return -1;
}

PosSummary* pos_built(const RecordFile* file, int16_t index) {
    for (PosSummary& s : positions().summaries)
        if (s.owner == file->file_handle && s.index == index) return &s;
    return nullptr;
}

PosSummary* pos_get(RecordFile* file, int16_t index, int16_t* status) { return pos_get_from(file, index, status, nullptr); }

PosSummary* pos_get_from(RecordFile* file, int16_t index, int16_t* status, const PosLeafFacts* facts) {
    PosState& state = positions();
    ++state.clock;
    // A free summary is taken first, else the least recently used.
    auto better = [](const PosSummary& a, const PosSummary& b) {
        if ((a.owner == -1) != (b.owner == -1)) return a.owner == -1;
        return a.used < b.used;
    };
    PosSummary* victim = nullptr;
    for (PosSummary& s : state.summaries) {
        if (s.owner == file->file_handle && s.index == index) {
            s.used = state.clock;
            return &s;
        }
        if (victim == nullptr || better(s, *victim)) victim = &s;
    }
    victim->owner = -1;
    const int16_t r = build(file, index, *victim, facts);
    if (r != RF_OK) {
        victim->owner = -1;
        *status = r;
        return nullptr;
    }
    victim->owner = file->file_handle;
    victim->index = index;
    victim->used = state.clock;
    return victim;
}

bool pos_leaf_agrees(RecordFile* file, PosSummary* s, int32_t p, const uint8_t* leaf) {
    if (s->from_file && s->confirmed[p] == 0) {
        if (leaf_matches(*s, p, leaf)) {
            s->confirmed[p] = 1;
            return true;
        }
        file->positions_refused |= index_bit(s->index);
        pos_drop(s);
        return false;
    }
    bool beyond = false;
    if (pos_leaf_records(leaf, s->index, &beyond) == s->count[p]) return true;
    pos_drop(s);
    return false;
}

// Needs at least one leaf in the run.
int32_t pos_total(PosSummary* s) {
    bring_prefix_up_to_date(*s);
    return s->before[s->leaves - 1] + s->count[s->leaves - 1];
}

// With 0, 4 and 7 records before the leaves, position 5 gives leaf 1 and `before` 4, so the record
// is number 1 within that leaf. Empty leaves share their `before` with the next leaf and are
// passed over. A position past the end gives the last leaf.
int32_t pos_find_leaf(PosSummary* s, int32_t position, int32_t* before) {
    bring_prefix_up_to_date(*s);
    // The last leaf with no more than `position` records before it: it holds that record, since
    // the next one has more.
    int32_t low = 0;
    int32_t high = s->leaves - 1;
    while (low < high) {
        // Rounded up: with high one above low, rounding down would give mid equal to low, and the
        // loop would never end.
        const int32_t mid = low + (high - low + 1) / 2;
        if (s->before[mid] <= position) low = mid;
        else high = mid - 1;
    }
    *before = s->before[low];
    return low;
}

void pos_drop(PosSummary* s) { s->owner = -1; }

void pos_forget(int16_t os_handle) {
    for (PosSummary& s : positions().summaries)
        if (s.owner == os_handle) s.owner = -1;
}

void pos_reset() {
    PosState& state = engine().positions;
    state.clock = 0;
    for (PosSummary& s : state.summaries) {
        s.owner = -1;
        s.index = 0;
        s.used = 0;
        s.leaves = 0;
    }
    state.ready = true;
}

// Expects the leaf as it links to its neighbours, since a leaf outside the run can join it only at
// either end.
void pos_note_insert(RecordFile* file, int16_t block, const uint8_t* leaf, const uint8_t* entry) {
    hdr_counts_note(file, entry, +1);
    if (!is_record(entry)) return;
    for (PosSummary& s : positions().summaries) {
        if (s.owner != file->file_handle || s.index != entry[1]) continue;
        const int32_t p = position_of(s, block);
        if (p >= 0) {
            ++s.count[p];
            // The leaf's own `before` does not depend on its count; only those after it do.
            stale_from(s, p + 1);
        } else if (node_right(leaf) == s.block[0]) {
            insert_leaf(s, 0, block, 1);  // a new first record, in the leaf before the run
        } else if (node_left(leaf) == s.block[s.leaves - 1]) {
            insert_leaf(s, s.leaves, block, 1);
        } else {
            // The leaf touches neither end of the run, so its place is unknown.
            pos_drop(&s);
        }
    }
}

// One leaf can hold entries of several indexes, so every summary of the file is looked at. Both
// halves are counted afresh: 10 records split into 6 and 4 leave 6 at p and put a leaf with 4 at p
// + 1.
void pos_note_split(RecordFile* file, int16_t block, const uint8_t* kept, int16_t fresh_block,
                    const uint8_t* fresh) {
    for (PosSummary& s : positions().summaries) {
        if (s.owner != file->file_handle) continue;
        const int32_t p = position_of(s, block);
        if (p < 0) continue;  // no record of its index was in the leaf, so none is in either half
        bool beyond = false;
        s.count[p] = static_cast<int16_t>(pos_leaf_records(kept, s.index, &beyond));
        insert_leaf(s, p + 1, fresh_block, pos_leaf_records(fresh, s.index, &beyond));
        stale_from(s, p + 1);
    }
}

void pos_note_remove(RecordFile* file, int16_t block, const uint8_t* entry) {
    hdr_counts_note(file, entry, -1);
    if (!is_record(entry)) return;
    for (PosSummary& s : positions().summaries) {
        if (s.owner != file->file_handle || s.index != entry[1]) continue;
        const int32_t p = position_of(s, block);
        // A record removed from a leaf that the summary lacks or counts as empty shows that it no
        // longer matches the tree.
        if (p < 0 || s.count[p] == 0) {
            pos_drop(&s);
            continue;
        }
        // A leaf that reaches 0 stays in the run, which the search in pos_find_leaf allows for.
        --s.count[p];
        stale_from(s, p + 1);
    }
}
