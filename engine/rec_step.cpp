#include <cstring>

#include "engine/ix.h"
#include "engine/lock.h"
#include "engine/op.h"
#include "engine/rec.h"
#include "engine/search.h"

namespace {

constexpr uint8_t PIECE_NUMBER = 0x7F;

// The checks that open every step: an open handle, an index 1..20, the read begun, and the key lock
// on the index's cursor entry given up. 0, or the failure (the read not begun).
int16_t begin_step(RecordFile* file, int16_t index) {
    if (!rf_is_open(file)) return RF_NOT_OPEN;
    if (index < 1 || index > RF_MAX_INDEX) return file->status = RF_BAD_ARGUMENT;
    if (op_begin_read(file) != RF_OK) return file->status = RF_LOCK_FAILED;
    key_release(file, index);
    file->detail_status = 0;
    return RF_OK;
}

int16_t end_step(RecordFile* file, int16_t result) {
    const int16_t ended = op_end_read(file);
    return ended != RF_OK ? ended : result;
}

// Off the start of the index: the cursor forgets its entry, so that a next finds the first again.
int16_t before_first(RecordFile* file, int16_t index) {
    rec_clear_found(file);
    file->cursor_key_text[index][0] = 0;
    file->cursor_record[index] = -1;
    return end_step(file, RF_NOT_FOUND);
}

// Steps with `step` until an entry with piece number 0 is reached: one step per record. A group
// has at most PIECE_NUMBER further pieces; a longer run of them is damage, and the walk ends there
// as at a broken chain.
int16_t step_to_record(RecordFile* file, int16_t index, int16_t (*step)(RecordFile*)) {
    file->op_index = index;
    for (int further = 0; further <= PIECE_NUMBER; ++further) {
        const int16_t r = step(file);
        if (r != RF_OK) return r;
        if ((file->op_piece & PIECE_NUMBER) == 0) return RF_OK;
    }
    file->detail_status = RF_TREE_DAMAGED;
    rec_clear_found(file);
    return RF_NOT_FOUND;
}

// Shared access, where the cursor's block and slot date from an earlier file lock: the next
// record is found by searching just after the saved key text and record number. When nothing of
// the index follows, the cursor keeps the position searched for, so that a later next starts there.
int16_t next_by_search(RecordFile* file, int16_t index) {
    char text[RF_CURSOR_KEY_SIZE];
    std::memcpy(text, file->cursor_key_text[index], sizeof text);
    text[sizeof text - 1] = 0;
    int32_t record = file->cursor_record[index];
    if (!lock_position_after(text, &record)) {
        rec_clear_found(file);
        return end_step(file, RF_NOT_FOUND);
    }
    const int16_t r = rec_search(file, index, text, record, nullptr, 0);
    if (r >= 0) {
        file->op_key = file->found_key + 1;
        return end_step(file, RF_OK);
    }
    if (r == RF_NOT_FOUND) {
        std::memcpy(file->cursor_key_text[index], text, sizeof text);
        file->cursor_record[index] = record;
    }
    return end_step(file, r);
}

}  // namespace

void rec_clear_found(RecordFile* file) {
    file->op_record = 0;
    file->found_key[0] = 0;
    file->data_length = 0;
    file->status = RF_NOT_FOUND;
}

int16_t rec_step_next(RecordFile* file, int16_t index) {
    const int16_t begun = begin_step(file, index);
    if (begun != RF_OK) return begun;
    if (file->cursor_index[index] == -1) return end_step(file, rec_step_first(file, index));
    if (shared_cursor_stale(file)) return next_by_search(file, index);
    if (file->cursor_index[index] > index) {
        rec_clear_found(file);
        return end_step(file, RF_NOT_FOUND);
    }
    const int16_t r = step_to_record(file, index, ix_next);
    if (r != RF_OK) return end_step(file, r);
    if (file->cursor_index[index] != index) {
        rec_clear_found(file);
        return end_step(file, RF_NOT_FOUND);
    }
    file->op_key = file->found_key + 1;
    return end_step(file, RF_OK);
}

int16_t rec_step_prev(RecordFile* file, int16_t index) {
    const int16_t begun = begin_step(file, index);
    if (begun != RF_OK) return begun;
    if (file->cursor_index[index] == -1 || file->cursor_index[index] < index) return before_first(file, index);
    if (shared_cursor_stale(file)) {
        // Back to the saved entry, or to where it stood if another process removed it: the step
        // back from there reaches the entry before it either way.
        char text[RF_CURSOR_KEY_SIZE];
        std::memcpy(text, file->cursor_key_text[index], sizeof text);
        text[sizeof text - 1] = 0;
        const int16_t found = rec_search(file, index, text, file->cursor_record[index], nullptr, 0);
        if (found < RF_NOT_FOUND) return end_step(file, found);
    }
    const int16_t r = step_to_record(file, index, ix_prev);
    if (r == RF_NOT_FOUND) return before_first(file, index);
    if (r != RF_OK) return end_step(file, r);
    if (file->cursor_index[index] != index) return before_first(file, index);
    file->op_key = file->found_key + 1;
    return end_step(file, RF_OK);
}

int16_t rec_step_first(RecordFile* file, int16_t index) {
    const int16_t r = rec_search(file, index, "", 0, nullptr, 0);
    return r < 0 ? r : int16_t{RF_OK};
}

int16_t rec_step_last(RecordFile* file, int16_t index) {
    const int16_t begun = begin_step(file, index);
    if (begun != RF_OK) return begun;
    // The start of the following index (or the end of the tree) is just past this index's last entry.
    char past[2] = {static_cast<char>(index + 1), 0};
    file->op_index = index;
    file->op_key = past;
    file->op_record = 0;
    file->op_piece = 0;
    const int16_t found = ix_search(file);
    if (found < RF_NOT_FOUND) return end_step(file, found);
    return end_step(file, rec_step_prev(file, index));
}
