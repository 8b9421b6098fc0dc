// The create procedure, and rf_create on top of it. A new file holds the header block, an empty
// root leaf as block 0 and two zero blocks reserved for the first splits: 4096 bytes.
#include <cstring>

#include "engine/blk.h"
#include "engine/context.h"
#include "engine/file.h"
#include "engine/hdr.h"
#include "engine/journal.h"
#include "engine/le.h"
#include "platform/dos/dos.h"

namespace {

constexpr FileHeader NEW_FILE_HEADER = {0, 1, 1, 1, 0, 0};  // root, height, free, record, extent, counter

// Gives up a create after the file was made: nothing of it stays on disk.
int16_t create_failed(RecordFile* file, const char* name, int16_t result) {
    file_drop_os(file);
    dos_delete(name);
    file->state = RF_STATE_CLOSED;
    file->status = result;
    return result;
}

// The create's own open of the finished file failed. The file is whole on disk from the close on,
// and another process may have opened it in between (one that waits for the name to appear):
// such a file is theirs now and stays, reported as existing. Nobody else holding it, it goes.
int16_t reopen_failed(RecordFile* file, const char* name, int16_t result) {
    file_drop_os(file);
    const int16_t probe = dos_open(name, DOS_SHARE_EXCLUSIVE);
    if (probe < 0 && dos_exists(name)) {
        file->state = RF_STATE_CLOSED;
        file->status = RF_FILE_EXISTS;
        return RF_FILE_EXISTS;
    }
    dos_delete(name);
    if (probe >= 0) dos_close(probe);
    file->state = RF_STATE_CLOSED;
    file->status = result;
    return result;
}

// Writes `count` bytes at offset 0: RF_OK, RF_IO_ERROR when refused, RF_SHORT_WRITE when short.
int16_t write_at_start(int16_t handle, const uint8_t* bytes, uint16_t count) {
    const int32_t n = dos_write_at(handle, 0, bytes, count);
    if (n < 0) return RF_IO_ERROR;
    return n == count ? RF_OK : RF_SHORT_WRITE;
}

void build_empty_leaf(uint8_t* node) {
    std::memset(node, 0, BLOCK_SIZE);
    le_put16(node + NODE_LEVEL, 0);
    le_put16(node + NODE_COUNT, 0);
    le_put16(node + NODE_FREE, NODE_SPACE);
    le_put16(node + NODE_FIRST_CHILD, 0);
    le_put16(node + NODE_RIGHT, NO_BLOCK);
    le_put16(node + NODE_LEFT, NO_BLOCK);
}

}  // namespace

int16_t file_create(RecordFile* file, const char* name, char mode) {
    if (!file_name_fits(name)) return RF_NOT_FOUND;
    file->detail_status = 0;
    file->access_mode = RF_ACCESS_EXCLUSIVE;

    // Made only if the name is free, so an existing file is never truncated, even one that
    // appears while we look.
    const int16_t handle = dos_create_new(name);
    if (handle < 0) {
        file->status = handle == DOS_FILE_EXISTS ? RF_FILE_EXISTS : RF_NOT_FOUND;
        return file->status;
    }
    file->file_handle = handle;
    file_prepare_handle(file, RF_ACCESS_EXCLUSIVE);
    // A journal under the new file's name was left by a catalogue that is gone: it is never to
    // be applied, least of all to this one.
    char journal[RF_FILE_NAME_SIZE + 16];
    if (journal_name(name, journal, sizeof journal)) dos_delete(journal);

    EngineContext& ctx = engine();
    uint8_t* block = ctx.zero_block;
    std::memset(block, 0, sizeof ctx.zero_block);
    hdr_encode(NEW_FILE_HEADER, block);
    int16_t rc = write_at_start(handle, block, BLOCK_SIZE);
    if (rc != RF_OK) return create_failed(file, name, rc);

    rc = write_at_start(handle, block, HEADER_SIZE);
    if (rc != RF_OK) {
        file->detail_status = rc;
        return create_failed(file, name, RF_IO_ERROR);
    }

    hdr_to_handle(NEW_FILE_HEADER, file);
    std::memcpy(file->file_name, name, std::strlen(name) + 1);
    file->write_policy = RF_WRITE_WHILE_MAKING;  // block writes wait in the cache until the close below

    if (blk_reserve(file) != RF_OK) return create_failed(file, name, RF_SHORT_WRITE);

    build_empty_leaf(ctx.zero_block);
    rc = blk_write(file, ctx.zero_block, 0);
    if (rc != RF_OK) {
        file->detail_status = rc;
        return create_failed(file, name, RF_IO_ERROR);
    }

    file_mark(file, RF_STATE_OPEN);
    file->header_dirty = 1;
    rc = file_close(file);
    if (rc != RF_OK) return create_failed(file, name, rc);
    // The close synced the file's bytes; its name must survive a power loss too.
    if (dos_sync_directory(name) != 0) return create_failed(file, name, RF_IO_ERROR);

    rc = file_open(file, name, mode);
    if (rc != RF_OK) return reopen_failed(file, name, rc);
    hdr_counts_empty(file);  // the tree holds no entry yet
    return RF_OK;
}

int16_t rf_create(RecordFile* file, const char* name, char* work_buffer, int16_t work_buffer_size) {
    return file_keep_work_buffer(file, file_create(file, name, RF_ACCESS_EXCLUSIVE), work_buffer, work_buffer_size);
}
