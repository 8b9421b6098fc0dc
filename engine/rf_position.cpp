// Counting an index's records and positioning on one by its ordinal, from the index's position
// summary (engine/pos.h).
#include "engine/context.h"
#include "engine/hdr.h"
#include "engine/ix_node.h"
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
