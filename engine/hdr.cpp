// The file header: encoding, plausibility, and its transfers between the file and the handle.
#include "engine/hdr.h"

#include <cstring>

#include "engine/blk.h"
#include "engine/context.h"
#include "engine/le.h"
#include "platform/dos/dos.h"

// Moves the header between its bytes at offset 0, a FileHeader and the open handle. An open goes
// through hdr_read, hdr_decode and hdr_plausible before hdr_to_handle lets the values in. The
// change counter tells a handle that the file changed underneath it: hdr_write raises it, and
// hdr_changed and hdr_refresh compare the stored one with the handle's.
void hdr_encode(const FileHeader& h, uint8_t* dest) {
    std::memset(dest, 0, HEADER_SIZE);
    for (int i = 0; i < HDR_MARKERS; ++i) dest[hdr_marker_offset[i]] = static_cast<uint8_t>(hdr_marker_letter[i]);
    le_put16(dest + HDR_ROOT_BLOCK, h.root_block);
    le_put16(dest + HDR_TREE_HEIGHT, h.tree_height);
    le_put16(dest + HDR_NEXT_FREE_BLOCK, h.next_free_block);
    le_put32(dest + HDR_NEXT_RECORD, h.next_record);
    le_put16(dest + HDR_BLOCK_EXTENT, h.block_extent);
    le_put32(dest + HDR_CHANGE_COUNTER, h.change_counter);
}

// Fills every field before it checks the markers, so h is set even when the result is false.
bool hdr_decode(const uint8_t* src, FileHeader* h) {
    h->root_block = le_get16(src + HDR_ROOT_BLOCK);
    h->tree_height = le_get16(src + HDR_TREE_HEIGHT);
    h->next_free_block = le_get16(src + HDR_NEXT_FREE_BLOCK);
    h->next_record = le_get32(src + HDR_NEXT_RECORD);
    h->block_extent = le_get16(src + HDR_BLOCK_EXTENT);
    h->change_counter = le_get32(src + HDR_CHANGE_COUNTER);
    for (int i = 0; i < HDR_MARKERS; ++i) {
        if (src[hdr_marker_offset[i]] != static_cast<uint8_t>(hdr_marker_letter[i])) return false;
    }
    return true;
}

bool hdr_plausible(const FileHeader& h, int64_t file_size) {
    if (file_size < 0) return false;
    // The header takes the space of one block and a partial block at the end does not count: with
    // 1024-byte blocks, 4096 bytes give 4 - 1 = 3, so an extent of 3 passes and 4 is refused.
    const int64_t blocks_in_file = file_size / BLOCK_SIZE - 1;
    // Blocks from next_free_block on are not handed out yet, so a root of 1 with next_free_block 1
    // is refused.
    return h.root_block >= 0 && h.root_block < h.next_free_block && h.next_free_block <= h.block_extent &&
           h.block_extent <= MAX_BLOCK_NUMBER + 1 && h.block_extent <= blocks_in_file && h.tree_height >= 1 &&
           h.tree_height <= DESCENT_PATH_SIZE;
}

FileHeader hdr_from_handle(const RecordFile* file) {
    return FileHeader{file->root_block, file->tree_height, file->next_free_block,
                      file->next_record, file->block_extent, file->change_counter};
}

void hdr_to_handle(const FileHeader& h, RecordFile* file) {
    file->root_block = h.root_block;
    file->tree_height = h.tree_height;
    file->next_free_block = h.next_free_block;
    file->next_record = h.next_record;
    file->block_extent = h.block_extent;
    file->change_counter = h.change_counter;
}

int16_t hdr_read(RecordFile* file, uint8_t* dest) {
    EngineContext& ctx = engine();
    ctx.io_status = RF_OK;
    // Any catalogue is longer than the bytes read here: fewer of them are a short read, unless
    // what came is already no header.
    const int32_t got = dos_read_at(file->file_handle, 0, dest, HDR_STORED_SIZE);
    FileHeader h;
    if (got < HDR_STORED_SIZE) {
        // A short file with enough bytes for the markers is judged by them first; a failed read or
        // a 20-byte file gives RF_SHORT_READ. RF_BAD_HEADER leaves io_status at RF_OK.
        const bool not_ours = got >= HEADER_SIZE && !hdr_decode(dest, &h);
        if (not_ours) return RF_BAD_HEADER;
        ctx.io_status = RF_SHORT_READ;
        return RF_SHORT_READ;
    }
    return hdr_decode(dest, &h) ? RF_OK : RF_BAD_HEADER;
}

int16_t hdr_write(RecordFile* file) {
    // An open file's header changes with the change that changes it, at its commit.
    if (file->write_policy != RF_WRITE_WHILE_MAKING) {
        file->header_dirty = 1;
        return RF_OK;
    }
    EngineContext& ctx = engine();
    // Added as unsigned so that the highest value wraps instead of overflowing; the counter is
    // compared only for equality.
    file->change_counter = static_cast<int32_t>(static_cast<uint32_t>(file->change_counter) + 1);
    uint8_t bytes[HEADER_SIZE];
    hdr_encode(hdr_from_handle(file), bytes);
    ctx.io_status = RF_OK;
    int16_t result = RF_OK;
    const int32_t n = dos_write_at(file->file_handle, 0, bytes, HEADER_SIZE);
    if (n < 0) result = RF_IO_ERROR;
    else if (n != HEADER_SIZE) result = RF_SHORT_WRITE;
    ctx.io_status = result;
    // After a failed write header_dirty keeps its value, though the counter stays raised.
    if (result == RF_OK) file->header_dirty = 0;
    return result;
}

int16_t hdr_changed(RecordFile* file) {
    // In exclusive access or under the file lock no other handle can change the header, so the
    // read is saved.
    if (file->access_mode != RF_ACCESS_SHARED || file->file_lock == RF_LOCK_HELD) return RF_OK;
    uint8_t bytes[HDR_STORED_SIZE];
    const int16_t rc = hdr_read(file, bytes);
    if (rc != RF_OK) return rc;
    const int32_t counter = le_get32(bytes + HDR_CHANGE_COUNTER);
    if (counter == file->change_counter) return RF_OK;
    // Keeping the new counter makes the next call return RF_OK unless the file changes again. The
    // other header fields and the cached blocks are not touched here.
    file->change_counter = counter;
    hdr_counts_forget(file);
    return -1;
}

// Takes over the stored header even when the counters agree, so header values changed in the
// handle but not yet written are lost.
int16_t hdr_refresh(RecordFile* file) {
    uint8_t bytes[HDR_STORED_SIZE];
    const int16_t rc = hdr_read(file, bytes);
    if (rc != RF_OK) return rc;
    FileHeader h;
    hdr_decode(bytes, &h);
    if (h.change_counter != file->change_counter) {
        file->change_counter = h.change_counter;
        // Blocks cached under the old counter may be out of date, so they are read again from the
        // file.
        cache_forget(file->file_handle);
        hdr_counts_forget(file);
    }
    h.change_counter = file->change_counter;
    hdr_to_handle(h, file);
    file->header_dirty = 0;
    return RF_OK;
}
