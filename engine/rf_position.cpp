// Counting an index's records and positioning on one by its ordinal, from the index's position
// summary (engine/pos.h).
#include "engine/context.h"
#include "engine/hdr.h"
#include "engine/ix_node.h"
#include "engine/ix_tree.h"
#include "engine/op.h"
#include "engine/pos.h"
#include "engine/rec.h"

namespace {

int16_t finish(RecordFile* file, int16_t result) {
    const int16_t ended = op_end_read(file);
    return file->status = ended != RF_OK ? ended : result;
}

// The checks and the begin step both operations open with: 0 with the read begun, or the failure.
int16_t begin(RecordFile* file, int16_t index) {
    if (!rf_is_open(file)) return RF_NOT_OPEN;
    if (!ix_index_ok(index)) return file->status = RF_BAD_ARGUMENT;
    if (op_begin_read(file) != RF_OK) return file->status = RF_LOCK_FAILED;
    file->detail_status = 0;
    return RF_OK;
}

// Reads the leaf holding record `position` of the summarised index into the work area: its slot,
// -1 when the leaf is not what the summary says (the summary is then dropped; one from the position
// file is built from the tree next), or a read failure below -1.
int16_t load_record(RecordFile* file, PosSummary* s, int32_t position, int16_t* block) {
    int32_t before = 0;
    const int32_t p = pos_find_leaf(s, position, &before);
    *block = s->block[p];
    uint8_t* work = engine().work;
    const int16_t r = ix_load(file, *block, 0, work);
    if (r != 0) {
        pos_drop(s);
        return r;
    }
    if (!pos_leaf_agrees(file, s, p, work)) return -1;
    const int slot = pos_leaf_slot(work, s->index, static_cast<int>(position - before));
    if (slot < 0) pos_drop(s);
    return static_cast<int16_t>(slot);
}

// Without a summary, a position near the start (the first screen after an open with no position
// file) of an index too large to walk at once is reached by stepping along the index's leaves from
// its first one: a few reads, where building the summary reads every leaf of the index.
constexpr int32_t STEP_POSITIONS = 256;
constexpr int32_t STEP_INDEX_RECORDS = 2 * STEP_POSITIONS;  // a smaller index is walked at once

// Puts the leaf holding record `position` of `index` (0 <= position < STEP_POSITIONS) into the work
// area: its slot in *slot, RF_NOT_FOUND when the index has fewer records, or a failure.
int16_t step_from_first(RecordFile* file, int16_t index, int32_t position, int16_t* block, int16_t* slot) {
    uint8_t key[2] = {static_cast<uint8_t>(index), 0};
    IxPosition where{};
    int16_t r = ix_descend(file, key, sizeof key, 0, 0, &where);
    if (r != 0) return r;
    // The first leaf is in the work area; the others are read in place until the one wanted.
    const uint8_t* leaf = engine().work;
    int16_t at = where.block;
    for (int hops = 0;; ++hops) {
        bool beyond = false;
        const int records = pos_leaf_records(leaf, index, &beyond);
        if (position < records) {
            if (leaf != engine().work && (r = ix_load(file, at, 0, engine().work)) != 0) return r;
            *block = at;
            *slot = static_cast<int16_t>(pos_leaf_slot(engine().work, index, static_cast<int>(position)));
            return *slot < 0 ? int16_t{RF_TREE_DAMAGED} : int16_t{RF_OK};
        }
        position -= records;
        const int16_t right = node_right(leaf);
        if (beyond || right == NO_BLOCK) return RF_NOT_FOUND;
        if (hops >= file->next_free_block) return RF_TREE_DAMAGED;  // a cycle
        if ((r = ix_peek(file, right, 0, &leaf)) != 0) return r;
        if (node_left(leaf) != at) return RF_TREE_DAMAGED;
        at = right;
    }
}

}  // namespace

int16_t rf_count(RecordFile* file, int16_t index, int32_t* count) {
    if (count == nullptr) return rf_is_open(file) ? file->status = RF_BAD_ARGUMENT : int16_t{RF_NOT_OPEN};
    *count = 0;
    const int16_t begun = begin(file, index);
    if (begun != RF_OK) return begun;
    // The count kept with the header answers without a walk; else the summary's walk sets it.
    if (file->index_count[index] >= 0) {
        *count = file->index_count[index];
        return finish(file, RF_OK);
    }
    int16_t status = RF_OK;
    PosSummary* s = pos_get(file, index, &status);
    if (s == nullptr) return finish(file, status);
    *count = pos_total(s);
    file->index_count[index] = *count;
    return finish(file, RF_OK);
}

int16_t rf_position(RecordFile* file, int16_t index, int32_t position) {
    const int16_t begun = begin(file, index);
    if (begun != RF_OK) {
        if (rf_is_open(file)) file->current_record = -1;
        return begun;
    }
    file->current_record = -1;
    key_release(file, index);
    int16_t status = RF_OK;
    int16_t block = NO_BLOCK;
    int16_t slot = -1;
    const bool long_walk = file->index_count[index] < 0 || file->index_count[index] > STEP_INDEX_RECORDS;
    if (long_walk && position >= 0 && position < STEP_POSITIONS && pos_built(file, index) == nullptr) {
        status = step_from_first(file, index, position, &block, &slot);
        if (status == RF_NOT_FOUND) rec_clear_found(file);
        if (status != RF_OK) {
            if (status == RF_TREE_DAMAGED) file->detail_status = RF_TREE_DAMAGED;
            return finish(file, status);
        }
    }
    // A summary that disagrees with its leaf is built once more; a second disagreement is damage.
    for (int attempt = 0; attempt < 2 && slot < 0; ++attempt) {
        PosSummary* s = pos_get(file, index, &status);
        if (s == nullptr) return finish(file, status);
        if (position < 0 || position >= pos_total(s)) {
            rec_clear_found(file);
            return finish(file, RF_NOT_FOUND);
        }
        slot = load_record(file, s, position, &block);
        if (slot < RF_NOT_FOUND) return finish(file, slot);
    }
    if (slot < 0) {
        file->detail_status = RF_TREE_DAMAGED;
        return finish(file, RF_TREE_DAMAGED);
    }
    file->op_index = index;
    ix_load_entry(file, block, slot);
    file->cursor_deleted[index] = 0;
    file->op_key = file->found_key + 1;
    file->current_record = file->op_record;
    return finish(file, RF_OK);
}
