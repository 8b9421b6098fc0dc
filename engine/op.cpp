// Operation brackets and key locks. The brackets count nesting; the outermost change snapshots the
// handle at its start and commits through the journal at its end (engine/journal.h), or is given
// up. In shared access the brackets also take and release the file lock. Key locks are letters in
// the handle in exclusive access, entries of the lock table in shared access (engine/lock.h).
#include "engine/op.h"

#include "engine/blk.h"
#include "engine/context.h"
#include "engine/journal.h"
#include "engine/lock.h"
#include "engine/undo.h"

namespace {

bool shared(const RecordFile* file) { return file->access_mode == RF_ACCESS_SHARED && rf_is_open(file); }

}  // namespace

bool rf_is_open(const RecordFile* file) {
    return file != nullptr && file->valid_v == 'V' && file->valid_a1 == 'A' && file->valid_l == 'L' &&
           file->valid_i == 'I' && file->valid_d == 'D' && file->valid_a2 == 'A' && file->valid_t == 'T' &&
           file->valid_e == 'E' && file->state == RF_STATE_OPEN;
}

int16_t op_begin_read(RecordFile* file) {
    if (!shared(file)) return RF_OK;
    const int16_t rc = file_lock_take(file, true);
    if (rc != RF_OK) return rc;
    file->read_depth = static_cast<uint8_t>(file->read_depth + 1);
    return RF_OK;
}

int16_t op_end_read(RecordFile* file) {
    if (!shared(file) || file->read_depth == 0) return RF_OK;
    file->read_depth = static_cast<uint8_t>(file->read_depth - 1);
    if (file->read_depth == 0 && file->write_depth == 0) return file_lock_release(file);
    return RF_OK;
}

int16_t op_begin_change(RecordFile* file) {
    ++engine().tree_stamp;  // record-data hints do not outlive a change
    if (shared(file)) {
        const int16_t rc = file_lock_take(file, true);
        if (rc != RF_OK) return rc;
    }
    if (file->write_depth == 0) undo_begin_change(file);
    else if (file->write_depth == 1 && file->batch_open) undo_begin_step(file);
    file->write_depth = static_cast<uint8_t>(file->write_depth + 1);
    return RF_OK;
}

int16_t op_end_change(RecordFile* file) {
    ++engine().tree_stamp;
    file->write_depth = static_cast<uint8_t>(file->write_depth - 1);
    if (file->write_depth == 1 && file->step_open) undo_end_step(file);
    if (file->write_depth != 0) return RF_OK;
    const int16_t status = file->status;
    int16_t rc = file->write_policy != RF_WRITE_WHILE_MAKING && rf_is_open(file) ? journal_commit(file) : int16_t{RF_OK};
    if (shared(file) && file->read_depth == 0) {
        const int16_t released = file_lock_release(file);
        if (rc == RF_OK) rc = released;
    }
    file->status = status;
    return rc;
}

int16_t op_abort_change(RecordFile* file) {
    file->write_depth = static_cast<uint8_t>(file->write_depth - 1);
    if (file->write_depth == 1 && file->step_open) undo_step(file);
    if (file->write_depth != 0) return RF_OK;
    if (file->write_policy != RF_WRITE_WHILE_MAKING) undo_change(file);
    if (shared(file) && file->read_depth == 0) return file_lock_release(file);
    return RF_OK;
}

namespace {

// The checks every key-lock operation makes first.
int16_t key_check(RecordFile* file, int16_t index) {
    if (!rf_is_open(file)) return RF_NOT_OPEN;
    if (index < 1 || index > RF_MAX_INDEX) {
        file->status = RF_BAD_ARGUMENT;
        return RF_BAD_ARGUMENT;
    }
    return RF_OK;
}

}  // namespace

int16_t key_lock(RecordFile* file, int16_t index) {
    const int16_t rc = key_check(file, index);
    if (rc != RF_OK) return rc;
    if (file->access_mode == RF_ACCESS_SHARED) return key_lock_shared(file, index);
    file->lock_state[index] = RF_LOCK_HELD;
    return RF_OK;
}

int16_t key_unlock(RecordFile* file, int16_t index) {
    const int16_t rc = key_check(file, index);
    if (rc != RF_OK) return rc;
    if (file->access_mode == RF_ACCESS_SHARED) return key_unlock_shared(file, index);
    file->lock_state[index] = RF_LOCK_FREE;
    return RF_OK;
}

int16_t key_release(RecordFile* file, int16_t index) {
    const int16_t rc = key_check(file, index);
    if (rc != RF_OK) return rc;
    if (file->lock_state[index] == RF_LOCK_HELD) return key_unlock(file, index);
    return RF_OK;
}

int16_t key_lock_test(RecordFile* file, int16_t index) {
    const int16_t rc = key_check(file, index);
    if (rc != RF_OK) return rc;
    if (file->cursor_index[index] != index || file->cursor_deleted[index] != 0) return RF_NO_CURRENT;
    if (file->access_mode == RF_ACCESS_SHARED) return key_lock_test_shared(file, index);
    return file->lock_state[index] == RF_LOCK_FREE ? RF_NOT_LOCKED : RF_LOCKED_BY_SELF;
}

