// The file lock of shared access: the wait for a byte lock, taking the lock with the header
// refresh that makes this process forget blocks another one has changed, and the write-back that
// ends an outermost change.
#include <cstdint>
#include <cstring>

#include "engine/blk.h"
#include "engine/hdr.h"
#include "engine/journal.h"
#include "engine/lock.h"
#include "engine/op.h"
#include "platform/dos/dos.h"

namespace {

// Locks one byte, waiting in rounds for as long as another opener holds it (`shared`: holds a lock
// that keeps this one out).
int16_t lock_byte_wait(int16_t os_handle, int32_t offset, bool shared = false) {
    for (;;) {
        const int16_t rc = shared ? dos_lock_shared_wait(os_handle, offset, 1, LOCK_WAIT_ROUND_MS)
                                  : dos_lock_wait(os_handle, offset, 1, LOCK_WAIT_ROUND_MS);
        if (rc == 0) return RF_OK;
        if (rc != DOS_LOCK_VIOLATION) return RF_LOCK_FAILED;
    }
}

}  // namespace

int16_t lock_file_byte_wait(int16_t os_handle, bool reading) {
    // A reader queues like a writer, so that readers coming one after another cannot keep a
    // waiting writer out for good.
    if (lock_byte_wait(os_handle, LOCK_QUEUE_BYTE) != RF_OK) return RF_LOCK_FAILED;
    const int16_t rc = lock_byte_wait(os_handle, HDR_FILE_LOCK_BYTE, reading);
    // The queue goes to the next waiter either way; its release failing leaves the file lock usable,
    // and the queue byte goes with the handle at close.
    dos_unlock(os_handle, LOCK_QUEUE_BYTE, 1);
    return rc;
}

int16_t file_lock_take(RecordFile* file, bool refresh) {
    if (file->access_mode != RF_ACCESS_SHARED || file->file_lock != RF_LOCK_FREE) return RF_OK;
    if (lock_file_byte_wait(file->file_handle, file->read_only != 0) != RF_OK) return RF_LOCK_FAILED;
    file->file_lock = RF_LOCK_HELD;
    if (!refresh) return RF_OK;
    // Another process may have died between its commit and the last of its writes in place: its
    // change is completed from the journal before anything of the file is read (a handle that only
    // reads completes nothing: the operation fails with RF_NEEDS_RECOVERY, and the next writer's
    // lock completes it).
    int16_t rc = journal_recover(file, file->file_name, false);
    if (rc == RF_OK) rc = hdr_refresh(file);
    // An operation must never start on a header it could not read: without an operation under way
    // the lock goes at once, so that the next one takes it afresh and refreshes again.
    if (rc != RF_OK && file->read_depth == 0 && file->write_depth == 0) file_lock_release(file);
    return rc;
}

int16_t file_lock_release(RecordFile* file) {
    if (file->access_mode != RF_ACCESS_SHARED || file->file_lock == RF_LOCK_FREE) return RF_OK;
    if (dos_unlock(file->file_handle, HDR_FILE_LOCK_BYTE, 1) != 0) return RF_LOCK_FAILED;
    file->file_lock = RF_LOCK_FREE;
    return RF_OK;
}

int16_t file_write_back(RecordFile* file) {
    int16_t result = journal_commit(file);
    if (result != RF_OK) file->detail_status = result;
    if (file->read_depth == 0) {
        const int16_t released = file_lock_release(file);
        if (result == RF_OK) result = released;
    }
    return result;
}

bool lock_position_after(char* text, int32_t* record) {
    if (*record != INT32_MAX) {
        ++*record;
        return true;
    }
    const size_t n = strnlen(text, RF_CURSOR_KEY_SIZE);
    if (n + 1 >= RF_CURSOR_KEY_SIZE) return false;
    text[n] = '\x01';
    text[n + 1] = 0;
    *record = 0;
    return true;
}

bool shared_cursor_stale(const RecordFile* file) {
    return file->access_mode == RF_ACCESS_SHARED && file->read_depth + file->write_depth == 1;
}
