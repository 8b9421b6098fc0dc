// Setting a handle up and tearing its operating-system file down.
#include <cstring>

#include "engine/blk.h"
#include "engine/hdr.h"
#include "engine/file.h"
#include "engine/journal.h"
#include "engine/node.h"
#include "platform/dos/dos.h"

bool file_name_fits(const char* name) {
    // The scan stops after RF_FILE_NAME_SIZE bytes, and a name of exactly that length is refused
    // because its terminator would not fit.
    return name != nullptr && strnlen(name, RF_FILE_NAME_SIZE) < RF_FILE_NAME_SIZE;
}

// file_handle must already hold the new descriptor, which the last step uses. Whatever open_file
// sets for this open, read_only and a write_depth of 1, has to come after this call, which zeroes
// both.
void file_prepare_handle(RecordFile* file, char mode) {
    file->state = RF_STATE_CLOSED;
    for (int i = 0; i < RF_CURSORS; ++i) {
        // The key pointer aims into this same handle, so a bytewise copy of the handle would still
        // point at the original's text.
        file->cursor_key[i] = file->cursor_key_text[i];
        file->cursor_key_text[i][0] = '\0';
        file->cursor_index[i] = -1;
        file->cursor_record[i] = 0;
        file->cursor_piece[i] = 0;
        // Zero would not do for "no block", since block 0 is a real one: the root leaf of a new
        // file.
        file->cursor_block[i] = NO_BLOCK;
        file->cursor_slot[i] = -1;
        file->cursor_deleted[i] = 0;
        file->lock_state[i] = RF_LOCK_FREE;
    }
    file->internal_access = 0;
    file->write_depth = 0;
    file->read_depth = 0;
    file->file_lock = RF_LOCK_FREE;
    file->file_extended = 0;
    file->access_mode = mode;
    file->header_dirty = 0;
    file->current_record = -1;
    file->locked_record = -1;
    file->lock_slot = -1;
    file->read_only = 0;
    file->batch_open = 0;
    file->positions_refused = 0;
    file->counts_stale = 0;
    file->counts_confirmed = 0;
    journal_reset_state(file);
    hdr_counts_forget(file);
    // Blocks may come from a view of the file, unless the pool was kept small to keep memory low.
    if (cache_wants_views()) dos_view_allow(file->file_handle);
}

// The letters are the same for both states, so a closed handle carries them too and only `state`
// tells the two apart.
void file_mark(RecordFile* file, char state) {
    file->valid_v = 'V';
    file->valid_a1 = 'A';
    file->valid_l = 'L';
    file->valid_i = 'I';
    file->valid_d = 'D';
    file->valid_a2 = 'A';
    file->valid_t = 'T';
    file->valid_e = 'E';
    file->state = state;
}

void file_drop_os(RecordFile* file) {
    // Makes a repeated call harmless: create_failed may come here after file_close has already set
    // the descriptor to -1.
    if (file->file_handle < 0) return;
    cache_forget(file->file_handle);
    dos_close(file->file_handle);
    file->file_handle = -1;
}

int16_t file_keep_work_buffer(RecordFile* file, int16_t result, char* work_buffer, int16_t size) {
    // After a failure the handle keeps the buffer and size it had before.
    if (result == RF_OK) {
        file->work_buffer = work_buffer;
        file->work_buffer_size = size;
    }
    return result;
}
