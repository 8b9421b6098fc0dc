// The engine-wide cache of CACHE_BUFFERS blocks, shared by every open file. All buffers, free ones
// included, are linked in recency order from engine().head; a miss always takes the tail.
#include <cstring>

#include "engine/blk.h"
#include "engine/context.h"
#include "engine/pos.h"
#include "platform/dos/dos.h"

namespace {

// Moves the buffer matching (owner, block) to the head, or the tail when none matches; true when
// it matched. Either way engine().head is the buffer to use.
bool cache_lookup(int16_t owner, int16_t block) {
    EngineContext& ctx = engine();
    if (!ctx.pool_ready) cache_setup();
    CacheBuffer* prev = nullptr;
    CacheBuffer* buf = ctx.head;
    // A free buffer (owner -1) never matches, whatever block it last held.
    auto holds = [&](const CacheBuffer* b) { return owner >= 0 && b->owner == owner && b->block == block; };
    while (!holds(buf) && buf->next != nullptr) {
        prev = buf;
        buf = buf->next;
    }
    const bool found = holds(buf);
    if (prev != nullptr) {
        prev->next = buf->next;
        buf->next = ctx.head;
        ctx.head = buf;
    }
    return found;
}

int16_t write_back(CacheBuffer* buf) {
    const int16_t rc = blk_write_direct(buf->owner, buf->block, buf->data);
    if (rc == RF_OK) buf->dirty = 0;
    return rc;
}

// A miss: makes the victim at the head ready to take a new block by writing its old one back.
int16_t clear_victim(CacheBuffer* victim) {
    if (victim->owner != -1 && victim->dirty) return write_back(victim);
    return RF_OK;
}

int16_t disk_reset(const RecordFile* file) {
    return dos_disk_reset(file->file_handle) == 0 ? RF_OK : RF_IO_ERROR;
}

}  // namespace

void cache_setup() {
    EngineContext& ctx = engine();
    for (int i = 0; i < CACHE_BUFFERS; ++i) {
        CacheBuffer& b = ctx.buffers[i];
        b.owner = -1;
        b.block = -1;
        b.dirty = 0;
        b.checked = 0;
        b.next = i + 1 < CACHE_BUFFERS ? &ctx.buffers[i + 1] : nullptr;
    }
    ctx.head = &ctx.buffers[0];
    ctx.pool_ready = true;
}

// The buffer for one block of the file, at the head: the cached one (*found), or the victim with
// its old block written back. A failed write-back is returned and leaves the victim as it was.
static int16_t cache_take(RecordFile* file, int16_t block, CacheBuffer** buf, bool* found) {
    if (hdr_changed(file) != RF_OK) cache_forget(file->file_handle);
    *found = cache_lookup(file->file_handle, block);
    *buf = engine().head;
    if (*found) return RF_OK;
    return clear_victim(*buf);
}

int16_t blk_read(RecordFile* file, int16_t block, uint8_t* dest) {
    int16_t checked;
    return blk_read_checked(file, block, dest, &checked);
}

int16_t blk_read_checked(RecordFile* file, int16_t block, uint8_t* dest, int16_t* checked) {
    const uint8_t* data = nullptr;
    const int16_t r = blk_peek(file, block, &data, checked);
    if (r == RF_OK) std::memcpy(dest, data, BLOCK_SIZE);
    return r;
}

int16_t blk_peek(RecordFile* file, int16_t block, const uint8_t** data, int16_t* checked) {
    *checked = 0;
    // Block -1 would be the header block; a negative number is never cached.
    if (block < 0) return engine().io_status = RF_SEEK_ERROR;
    CacheBuffer* buf;
    bool found;
    const int16_t taken = cache_take(file, block, &buf, &found);
    if (taken != RF_OK) return taken;
    if (!found) {
        const int16_t rc = blk_read_direct(file->file_handle, block, buf->data);
        if (rc != RF_OK) {
            // Its bytes are no longer those of its old block: nobody may find them again.
            buf->owner = -1;
            buf->block = -1;
            buf->dirty = 0;
            buf->checked = 0;
            return rc;
        }
        buf->owner = file->file_handle;
        buf->block = block;
        buf->dirty = 0;
        buf->checked = 0;
    }
    *data = buf->data;
    *checked = buf->checked;
    return RF_OK;
}

void blk_mark_checked(RecordFile* file, int16_t block, int16_t limit) {
    // The block just read is at the head, unless the pool was set up afresh since.
    CacheBuffer* buf = engine().head;
    if (buf->owner == file->file_handle && buf->block == block) buf->checked = limit;
}

int16_t blk_write(RecordFile* file, const uint8_t* src, int16_t block) {
    if (block < 0) return engine().io_status = RF_SHORT_WRITE;
    file->header_dirty = 1;
    CacheBuffer* buf;
    bool found;
    const int16_t taken = cache_take(file, block, &buf, &found);
    if (taken != RF_OK) return taken;
    buf->owner = file->file_handle;
    buf->block = block;
    buf->checked = 0;
    std::memcpy(buf->data, src, BLOCK_SIZE);
    if (file->write_policy == 3) {
        // Written through. A failed write frees the buffer, as a failed read does: it holds bytes
        // the disk does not, and the next read of the block must come from the disk.
        const int16_t rc = blk_write_direct(buf->owner, buf->block, buf->data);
        buf->dirty = 0;
        if (rc != RF_OK) {
            buf->owner = -1;
            buf->block = -1;
        }
        return rc;
    }
    buf->dirty = 1;
    return RF_OK;
}

int16_t cache_flush(RecordFile* file) {
    EngineContext& ctx = engine();
    if (!ctx.pool_ready) cache_setup();
    for (CacheBuffer* buf = ctx.head; buf != nullptr; buf = buf->next) {
        if (buf->owner != file->file_handle || !buf->dirty) continue;
        const int16_t rc = write_back(buf);
        if (rc != RF_OK) return rc;
    }
    if (file->write_policy != 0) return disk_reset(file);
    return RF_OK;
}

int16_t cache_release(RecordFile* file) {
    pos_forget(file->file_handle);
    EngineContext& ctx = engine();
    if (!ctx.pool_ready) cache_setup();
    for (CacheBuffer* buf = ctx.head; buf != nullptr; buf = buf->next) {
        if (buf->owner != file->file_handle) continue;
        if (buf->dirty) {
            const int16_t rc = write_back(buf);
            if (rc != RF_OK) return rc;
        }
        buf->owner = -1;
        buf->checked = 0;
    }
    return disk_reset(file);
}

void cache_forget(int16_t os_handle) {
    pos_forget(os_handle);  // built from the blocks now forgotten
    EngineContext& ctx = engine();
    if (!ctx.pool_ready) cache_setup();
    for (CacheBuffer* buf = ctx.head; buf != nullptr; buf = buf->next) {
        if (buf->owner == os_handle) {
            buf->owner = -1;
            buf->dirty = 0;
            buf->checked = 0;
        }
    }
}
