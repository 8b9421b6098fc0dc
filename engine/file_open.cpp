// The open procedure, and rf_open on top of it.
#include <cstring>

#include "engine/blk.h"
#include "engine/context.h"
#include "engine/file.h"
#include "engine/hdr.h"
#include "engine/journal.h"
#include "engine/le.h"
#include "engine/lock.h"
#include "platform/dos/dos.h"

namespace {

// Gives up an open after the file was opened: the file is closed, the open's change ended.
int16_t open_failed(RecordFile* file, int16_t result) {
    file->write_depth = static_cast<uint8_t>(file->write_depth - 1);
    file_drop_os(file);
    file->state = RF_STATE_CLOSED;
    file->file_lock = RF_LOCK_FREE;
    file->lock_slot = -1;
    file->status = result;
    return result;
}

// Whether other processes hold the file in shared access: each shared opener that may write keeps
// its slot lock from open to close, and any shared opener inside an operation holds the file lock
// or the queue. One test over those bytes, taking nothing.
bool held_in_shared_access(int16_t handle) {
    return dos_lock_test(handle, HDR_FILE_LOCK_BYTE, HDR_SLOT_BYTES + HDR_SLOTS - HDR_FILE_LOCK_BYTE) == 1;
}

// Opens the file in the mode's sharing mode and begins the open's own change; in shared access
// that change holds the file lock. A shared open that is refused, or whose lock is refused, goes
// on exclusively. A handle that only reads, opened exclusively, goes on in shared access instead
// when other processes hold the file so: they may be in the middle of a change, which it must
// neither read half done nor take for a crash's leftover. RF_OK, RF_NOT_FOUND (no file),
// RF_OPEN_LOCK_FAILED (also: held in shared access, and this user may not open it for writing,
// which the shared locks need).
int16_t open_file(RecordFile* file, const char* name, char mode, bool read_only) {
    int16_t handle = mode == RF_ACCESS_SHARED ? dos_open(name, DOS_SHARE_DENY_NONE) : int16_t{DOS_FAIL};
    if (handle < 0) {
        mode = RF_ACCESS_EXCLUSIVE;
        handle = dos_open(name, read_only ? DOS_SHARE_READ_ONLY : DOS_SHARE_EXCLUSIVE);
        if (handle >= 0 && read_only && held_in_shared_access(handle)) {
            // Opened again before the first handle goes, so that no exclusive opener gets between.
            const int16_t joined = dos_open(name, DOS_SHARE_DENY_NONE);
            dos_close(handle);
            if (joined < 0) return RF_OPEN_LOCK_FAILED;
            handle = joined;
            mode = RF_ACCESS_SHARED;
        }
    }
    if (handle < 0) return RF_NOT_FOUND;
    file->file_handle = handle;
    file_prepare_handle(file, mode);
    file->read_only = read_only ? 1 : 0;
    file->write_depth = static_cast<uint8_t>(file->write_depth + 1);
    if (mode == RF_ACCESS_EXCLUSIVE || file_lock_take(file, false) == RF_OK) return RF_OK;

    // Without byte-range locks there is no shared access: the file is opened exclusively instead.
    file_drop_os(file);
    handle = dos_open(name, read_only ? DOS_SHARE_READ_ONLY : DOS_SHARE_EXCLUSIVE);
    if (handle < 0) return RF_OPEN_LOCK_FAILED;
    file->file_handle = handle;
    file_prepare_handle(file, RF_ACCESS_EXCLUSIVE);
    file->read_only = read_only ? 1 : 0;
    file->write_depth = static_cast<uint8_t>(file->write_depth + 1);
    return RF_OK;
}

// The end of the open's own change: exclusive, the system flushes its buffers; shared, the header
// and blocks are written back and the file lock released.
int16_t end_open_change(RecordFile* file) {
    file->write_depth = static_cast<uint8_t>(file->write_depth - 1);
    if (file->access_mode == RF_ACCESS_SHARED) return file_write_back(file);
    return RF_OK;  // an exclusive open writes nothing but a recovery, which syncs itself
}

}  // namespace

namespace {

// The header into the handle, once it can describe the file (with, in shared access, a slot taken;
// a handle that only reads takes none, since it never owns a lock entry) and the root block it
// names is the root of a tree of its height. 0 or the status to open with.
int16_t take_header(RecordFile* file, bool shared) {
    uint8_t bytes[HDR_STORED_SIZE];
    int16_t rc = hdr_read(file, bytes);
    if (rc != RF_OK) {
        file->detail_status = engine().io_status;
        return rc;
    }
    // Nothing the header says is used unless it can describe this file.
    FileHeader header;
    hdr_decode(bytes, &header);
    if (!hdr_plausible(header, dos_file_size(file->file_handle))) return RF_BAD_HEADER;
    if (shared && !file->read_only && slot_take(file) != RF_OK) return RF_NOT_FOUND;
    hdr_to_handle(header, file);
    file->header_dirty = 0;
    hdr_counts_decode(file, bytes + HDR_COUNTS);
    uint8_t* root = engine().work;
    rc = blk_read(file, file->root_block, root);
    if (rc != RF_OK) {
        file->detail_status = rc;
        return RF_IO_ERROR;
    }
    return le_get16(root + NODE_LEVEL) == file->tree_height - 1 ? int16_t{RF_OK} : int16_t{RF_BAD_HEADER};
}

}  // namespace

int16_t file_open(RecordFile* file, const char* name, char mode, bool read_only) {
    if (!file_name_fits(name)) return RF_NOT_FOUND;
    if (mode == RF_ACCESS_SHARED && dos_version() < DOS_VERSION_SHARING) mode = RF_ACCESS_EXCLUSIVE;
    file->detail_status = 0;

    const int16_t opened = open_file(file, name, mode, read_only);
    if (opened != RF_OK) {
        file->state = RF_STATE_CLOSED;
        file->status = opened;
        return opened;
    }
    const bool shared = file->access_mode == RF_ACCESS_SHARED;
    if (shared) {
        const int16_t waited = lock_word_wait(file);
        if (waited != RF_OK) return open_failed(file, waited);
    }

    // A journal that a crash left is replayed before anything of the file is read.
    file->journal_found = RF_JOURNAL_NONE;
    int16_t rc = journal_recover(file, name, true);
    if (rc != RF_OK) {
        file->detail_status = rc;
        return open_failed(file, rc);
    }

    rc = take_header(file, shared);
    if (rc != RF_OK) return open_failed(file, rc);

    file_mark(file, RF_STATE_OPEN);
    file->write_policy = shared ? RF_WRITE_SHARED : RF_WRITE_EXCLUSIVE;
    file->field_checks = 1;
    std::memcpy(file->file_name, name, std::strlen(name) + 1);

    rc = shared && !file->read_only ? lock_purge_slot(file) : int16_t{RF_OK};
    const int16_t ended = end_open_change(file);
    if (rc == RF_OK) rc = ended;
    // An open that reports failure does not keep the file.
    if (rc != RF_OK) {
        file->write_depth = static_cast<uint8_t>(file->write_depth + 1);
        return open_failed(file, rc);
    }
    file->status = RF_OK;
    return RF_OK;
}

int16_t rf_open(RecordFile* file, const char* name, char* work_buffer, int16_t work_buffer_size) {
    return file_keep_work_buffer(file, file_open(file, name, RF_ACCESS_EXCLUSIVE), work_buffer, work_buffer_size);
}

int16_t rf_open_shared(RecordFile* file, const char* name, char* work_buffer, int16_t work_buffer_size) {
    return file_keep_work_buffer(file, file_open(file, name, RF_ACCESS_SHARED), work_buffer, work_buffer_size);
}

int16_t rf_open_readonly(RecordFile* file, const char* name, char* work_buffer, int16_t work_buffer_size) {
    return file_keep_work_buffer(file, file_open(file, name, RF_ACCESS_EXCLUSIVE, true), work_buffer, work_buffer_size);
}

int16_t rf_open_shared_readonly(RecordFile* file, const char* name, char* work_buffer, int16_t work_buffer_size) {
    return file_keep_work_buffer(file, file_open(file, name, RF_ACCESS_SHARED, true), work_buffer, work_buffer_size);
}
