// Operation brackets, key-lock letters and commit in exclusive access, where the brackets only count
// nesting and flush at the end of the outermost change, and key locks are letters in the handle.
// Every handle is exclusive until shared access exists (file_open turns a shared request into an
// exclusive open); its file lock, write-back and lock-table steps will join these functions.
#include "engine/op.h"

#include "engine/blk.h"
#include "platform/dos/dos.h"

bool rf_is_open(const RecordFile* file) {
    return file != nullptr && file->valid_v == 'V' && file->valid_a1 == 'A' && file->valid_l == 'L' &&
           file->valid_i == 'I' && file->valid_d == 'D' && file->valid_a2 == 'A' && file->valid_t == 'T' &&
           file->valid_e == 'E' && file->state == 'O';
}

int16_t op_begin_read(RecordFile* file) {
    (void)file;
    return RF_OK;
}

int16_t op_end_read(RecordFile* file) {
    (void)file;
    return RF_OK;
}

int16_t op_begin_change(RecordFile* file) {
    file->write_depth = static_cast<uint8_t>(file->write_depth + 1);
    return RF_OK;
}

int16_t op_end_change(RecordFile* file) {
    file->write_depth = static_cast<uint8_t>(file->write_depth - 1);
    if (file->write_depth == 0 && file->write_policy > 0) {
        if (dos_disk_reset(file->file_handle) != 0) return RF_IO_ERROR;
    }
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
    file->lock_state[index] = 'L';
    return RF_OK;
}

int16_t key_unlock(RecordFile* file, int16_t index) {
    const int16_t rc = key_check(file, index);
    if (rc != RF_OK) return rc;
    file->lock_state[index] = 'U';
    return RF_OK;
}

int16_t key_release(RecordFile* file, int16_t index) {
    const int16_t rc = key_check(file, index);
    if (rc != RF_OK) return rc;
    if (file->lock_state[index] == 'L') return key_unlock(file, index);
    return RF_OK;
}

int16_t key_lock_test(RecordFile* file, int16_t index) {
    const int16_t rc = key_check(file, index);
    if (rc != RF_OK) return rc;
    if (file->cursor_index[index] != index || file->cursor_deleted[index] != 0) return RF_NO_CURRENT;
    return file->lock_state[index] == 'U' ? RF_NOT_LOCKED : RF_LOCKED_BY_SELF;
}

// The platform always offers the commit-file call, so a commit is one call that forces the
// file's data and directory entry to disk; no close-and-reopen or duplicate-handle fallback.
int16_t file_commit(RecordFile* file) {
    return dos_commit(file->file_handle) == 0 ? RF_OK : RF_IO_ERROR;
}
