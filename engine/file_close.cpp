// The close procedure (rf_close): releases key locks, writes the header and every cached block of
// the file back, gives up a shared handle's slot, and closes it. A failure keeps the handle open.
#include "engine/blk.h"
#include "engine/file.h"
#include "engine/journal.h"
#include "engine/lock.h"
#include "engine/op.h"
#include "engine/pos_file.h"
#include "platform/dos/dos.h"

namespace {

// Everything of the handle into the file before its close. The file being made: everything still
// waits in the cache. An open file: what the key releases changed commits, then the catalogue is
// synced and an exclusive handle's journal goes; a catalogue that nobody else has keeps its
// summaries for the next opener (`positions`).
int16_t write_everything(RecordFile* file, PosFileImage* positions) {
    int16_t rc = RF_OK;
    if (file->write_policy == RF_WRITE_WHILE_MAKING) {
        if (file->header_dirty) rc = hdr_write(file);
        return rc == RF_OK ? cache_release(file) : rc;
    }
    rc = journal_commit(file);
    if (rc == RF_OK) rc = journal_close(file);
    if (rc == RF_OK && file->access_mode != RF_ACCESS_SHARED && !file->read_only) pos_file_image(file, positions);
    if (rc == RF_OK) cache_forget(file->file_handle);
    return rc;
}

}  // namespace

int16_t file_close(RecordFile* file) {
    if (!rf_is_open(file)) return RF_NOT_OPEN;
    if (file->file_handle < 0) {
        // An earlier close wrote everything back, then lost the descriptor in the failing
        // operating-system close: there is nothing left to write or to close.
        file_mark(file, RF_STATE_CLOSED);
        file->status = RF_OK;
        return RF_OK;
    }
    // A batch still open commits now.
    if (file->batch_open) {
        const int16_t batch = rf_end_batch(file);
        if (batch != RF_OK) return file->status = batch;
    }
    const int16_t begin = op_begin_change(file);
    if (begin != RF_OK) return RF_LOCK_FAILED;
    for (int16_t i = 1; i <= RF_MAX_INDEX; ++i) key_release(file, i);
    file->detail_status = 0;

    PosFileImage positions;
    int16_t rc = write_everything(file, &positions);
    if (rc != RF_OK) {
        op_end_change(file);
        file->detail_status = rc;
        file->status = RF_IO_ERROR;
        return RF_IO_ERROR;
    }
    rc = op_end_change(file);
    if (rc != RF_OK) {
        file->status = rc;
        return rc;
    }

    // The others may take this slot once it is free; its lock entries are then stale.
    if (file->access_mode == RF_ACCESS_SHARED) slot_release(file);
    // The descriptor is released whatever close reports, so it is never closed a second time.
    const int16_t closed = dos_close(file->file_handle);
    file->file_handle = -1;
    if (closed != 0) {
        file->status = RF_NOT_FOUND;
        return RF_NOT_FOUND;
    }
    file_mark(file, RF_STATE_CLOSED);
    pos_file_write(file->file_name, &positions);
    file->status = RF_OK;
    return RF_OK;
}

int16_t rf_close(RecordFile* file) { return file_close(file); }
