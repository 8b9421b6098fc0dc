// Handing out block numbers and record numbers, and extending the file ahead of node splits.
// There is no free-block list: next_free_block only grows.
#include <cstring>

#include "engine/blk.h"
#include "engine/context.h"
#include "engine/op.h"

int16_t blk_alloc(RecordFile* file) {
    // Block numbers are 16-bit: refuse before anything changes rather than wrap.
    if (file->next_free_block < 0 || file->next_free_block > MAX_BLOCK_NUMBER) return RF_NO_BLOCKS;
    const int16_t block = file->next_free_block;
    file->next_free_block = static_cast<int16_t>(block + 1);
    if (file->write_policy != RF_WRITE_WHILE_MAKING) {
        if (hdr_write(file) != RF_OK) return -1;
    } else {
        file->header_dirty = 1;
    }
    return block;
}

int16_t blk_reserve(RecordFile* file) {
    int16_t result = RF_OK;
    const int32_t wanted = static_cast<int32_t>(file->next_free_block) + file->tree_height + 1;
    if (file->block_extent < wanted && wanted > MAX_BLOCK_NUMBER + 1) {
        result = RF_NO_BLOCKS;  // the spare blocks would need block numbers past the 16-bit range
    } else if (file->block_extent < wanted && file->write_policy == RF_WRITE_WHILE_MAKING) {
        // A file being made gets exactly its spare blocks, written at once.
        while (file->block_extent < wanted) {
            file->file_extended = 1;
            if (blk_write_direct(file->file_handle, file->block_extent, BLK_ZERO) != RF_OK) {
                result = RF_SHORT_WRITE;
                break;
            }
            file->block_extent = static_cast<int16_t>(file->block_extent + 1);
        }
    } else if (file->block_extent < wanted) {
        // An open file grows BLK_EXTEND_STEP blocks at a time, so that growing is rare; the zero
        // blocks are written when the change commits, before its blocks go to their places.
        int32_t extent = file->block_extent;
        while (extent < wanted) extent += BLK_EXTEND_STEP;
        if (extent > MAX_BLOCK_NUMBER + 1) extent = MAX_BLOCK_NUMBER + 1;
        file->block_extent = static_cast<int16_t>(extent);
        file->file_extended = 1;
        file->header_dirty = 1;
    }
    file->detail_status = result;
    return result;
}

int16_t rec_alloc_number(RecordFile* file) {
    if (!rf_is_open(file)) return RF_NOT_OPEN;
    const int16_t begin = op_begin_change(file);
    if (begin != RF_OK) return RF_LOCK_FAILED;
    file->op_record = file->next_record;
    file->next_record = static_cast<int32_t>(static_cast<uint32_t>(file->next_record) + 1);
    int16_t result = RF_OK;
    if (file->write_policy != RF_WRITE_WHILE_MAKING) {
        result = hdr_write(file);
        if (result != RF_OK) file->header_dirty = 1;
    } else {
        file->header_dirty = 1;
    }
    const int16_t end = op_end_change(file);
    if (end != RF_OK) result = end;
    return result;
}
