// Slots of shared access and the lock word of the header block.
#include "engine/hdr.h"
#include "engine/le.h"
#include "engine/lock.h"
#include "platform/dos/dos.h"

int16_t slot_take(RecordFile* file) {
    for (int16_t s = 0; s < HDR_SLOTS; ++s) {
        if (dos_lock(file->file_handle, HDR_SLOT_BYTES + s, 1) == 0) {
            file->lock_slot = s;
            return RF_OK;
        }
    }
    file->lock_slot = -1;
    return RF_LOCK_FAILED;
}

int16_t slot_release(RecordFile* file) {
    if (file->lock_slot < 0 || file->lock_slot >= HDR_SLOTS) return RF_OK;
    const int16_t rc = dos_unlock(file->file_handle, HDR_SLOT_BYTES + file->lock_slot, 1);
    file->lock_slot = -1;
    return rc == 0 ? RF_OK : RF_LOCK_FAILED;
}

bool slot_alive(RecordFile* file, int16_t slot) {
    if (slot == file->lock_slot) return true;
    // A slot number outside the table names nobody; no live process can hold it.
    if (slot < 0 || slot >= HDR_SLOTS) return false;
    // Our own locks never conflict with themselves, so the probe can only be refused by another
    // opener. A free byte is let go at once.
    const int16_t rc = dos_lock(file->file_handle, HDR_SLOT_BYTES + slot, 1);
    if (rc == 0) {
        dos_unlock(file->file_handle, HDR_SLOT_BYTES + slot, 1);
        return false;
    }
    // A probe that fails for another reason cannot tell; the owner is taken to be alive, so that
    // a lock is never broken on a guess.
    return true;
}

int16_t lock_word_wait(RecordFile* file) {
    uint8_t word[2];
    for (int reads = 0; reads < LOCK_WORD_READS; ++reads) {
        // A file that ends before the word is too short to be a catalogue, as the header read says
        // of it; another process may be making it this very moment.
        const int32_t n = dos_read_at(file->file_handle, HDR_LOCK_WORD, word, sizeof word);
        if (n < 0) return RF_IO_ERROR;
        if (n != sizeof word) return RF_SHORT_READ;
        if (le_get16(word) != HDR_COMMIT_MARK) return RF_OK;
    }
    // The committing process went away in the middle of its commit: the mark is cleared, by the
    // next opener that may write.
    if (file->read_only) return RF_OK;
    le_put16(word, 0);
    if (dos_write_at(file->file_handle, HDR_LOCK_WORD, word, sizeof word) != sizeof word) return RF_IO_ERROR;
    return RF_OK;
}
