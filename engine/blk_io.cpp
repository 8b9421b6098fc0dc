// Direct block transfers: block n lies at file offset (n + 1) * BLOCK_SIZE. Each is one positional
// call; nothing depends on the file position.
#include "engine/blk.h"
#include "engine/context.h"
#include "platform/dos/dos.h"

namespace {

// Block -1 would land on offset 0, the header block, so both transfers below refuse negative
// numbers before touching the file.
int32_t block_position(int16_t block) { return (static_cast<int32_t>(block) + 1) * BLOCK_SIZE; }

}  // namespace

const uint8_t BLK_ZERO[BLOCK_SIZE] = {};

// Asks the platform layer because io_status after a failed write does not tell a full disk from
// other causes.
int16_t blk_io_failure() { return dos_disk_full() ? int16_t{RF_DISK_FULL} : int16_t{RF_IO_ERROR}; }

// Blocks appended before a failure stay in the file; a later call carries on from the size it
// finds.
int16_t blk_extend_to(int16_t os_handle, int32_t extent) {
    const int64_t size = dos_file_size(os_handle);
    if (size < 0) return RF_IO_ERROR;
    // The header takes one block: 4096 bytes hold 3 blocks, so block 3 is written first. A partial
    // last block is rounded away and overwritten whole.
    for (int64_t have = size / BLOCK_SIZE - 1; have < extent && have <= MAX_BLOCK_NUMBER; ++have)
        if (blk_write_direct(os_handle, static_cast<int16_t>(have), BLK_ZERO) != RF_OK) return blk_io_failure();
    return RF_OK;
}

// After a failure `dest` may be partly overwritten, so its bytes must not be used.
int16_t blk_read_direct(int16_t os_handle, int16_t block, uint8_t* dest) {
    EngineContext& ctx = engine();
    ctx.io_status = RF_OK;
    const int32_t pos = block_position(block);
    if (block < 0) ctx.io_status = RF_SEEK_ERROR;
    else if (dos_read_at(os_handle, pos, dest, BLOCK_SIZE) != BLOCK_SIZE) ctx.io_status = RF_SHORT_READ;
    return ctx.io_status;
}

int16_t blk_write_direct(int16_t os_handle, int16_t block, const uint8_t* src) {
    EngineContext& ctx = engine();
    ctx.io_status = RF_OK;
    const int32_t pos = block_position(block);
    if (block < 0) {
        ctx.io_status = RF_SHORT_WRITE;
    } else {
        const int32_t n = dos_write_at(os_handle, pos, src, BLOCK_SIZE);
        if (n < 0) ctx.io_status = RF_IO_ERROR;
        else if (n != BLOCK_SIZE) ctx.io_status = RF_SHORT_WRITE;
    }
    return ctx.io_status;
}
