// The engine-wide block cache, shared by every open file: a pool of buffers found by a hash of
// (owner, block), kept in recency order. A miss takes the least recently used buffer, writing it
// back first when it is dirty, unless the pool may still grow (engine/context.h). Buffers that the change in progress wrote are held: they leave the
// recency list, so they are never evicted, and wait on their file's held list until the change
// commits or is given up (engine/journal.h). A committed block may still be dirty when a change
// takes it: its committed bytes then move to a spare buffer, so that neither giving the change up
// nor a checkpoint during it needs them on the disk first.
#include <cassert>
#include <cstring>
#include <new>

#include "engine/blk.h"
#include "engine/context.h"
#include "engine/pos.h"
#include "platform/dos/dos.h"

namespace {

uint32_t slot_of(int16_t owner, int16_t block) {
    const uint32_t key = (static_cast<uint32_t>(static_cast<uint16_t>(owner)) << 16) | static_cast<uint16_t>(block);
    return (key * 2654435761u) >> 16 & (engine().hash_slots - 1);
}
static_assert(2 * CACHE_MAX_BUFFERS <= 1 << 16, "slot_of keeps 16 bits of the product");

void ready() {
    if (!engine().pool_ready) cache_setup();
}

void hash_remove(CacheBuffer* buf) {
    if (buf->owner < 0) return;
    CacheBuffer** at = &engine().hash[slot_of(buf->owner, buf->block)];
    while (*at != nullptr && *at != buf) at = &(*at)->hash_next;
    if (*at == buf) *at = buf->hash_next;
    buf->hash_next = nullptr;
}

void hash_insert(CacheBuffer* buf) {
    CacheBuffer** at = &engine().hash[slot_of(buf->owner, buf->block)];
    buf->hash_next = *at;
    *at = buf;
}

CacheBuffer* find(int16_t owner, int16_t block) {
    if (owner < 0) return nullptr;
    for (CacheBuffer* b = engine().hash[slot_of(owner, block)]; b != nullptr; b = b->hash_next)
        if (b->owner == owner && b->block == block) return b;
    return nullptr;
}

void lru_unlink(CacheBuffer* buf) {
    EngineContext& ctx = engine();
    if (buf->prev != nullptr) buf->prev->next = buf->next;
    else ctx.head = buf->next;
    if (buf->next != nullptr) buf->next->prev = buf->prev;
    else ctx.tail = buf->prev;
    buf->prev = buf->next = nullptr;
}

void lru_push_head(CacheBuffer* buf) {
    EngineContext& ctx = engine();
    buf->prev = nullptr;
    buf->next = ctx.head;
    if (ctx.head != nullptr) ctx.head->prev = buf;
    ctx.head = buf;
    if (ctx.tail == nullptr) ctx.tail = buf;
}

void lru_push_tail(CacheBuffer* buf) {
    EngineContext& ctx = engine();
    buf->next = nullptr;
    buf->prev = ctx.tail;
    if (ctx.tail != nullptr) ctx.tail->next = buf;
    ctx.tail = buf;
    if (ctx.head == nullptr) ctx.head = buf;
}

void touch(CacheBuffer* buf) {
    if (buf->held || engine().head == buf) return;
    lru_unlink(buf);
    lru_push_head(buf);
}

// The hash with `slots` chains, every buffer that holds a block in it again. Without the memory
// for it the table stays as it is: longer chains, the same answers.
void rehash(uint32_t slots) {
    EngineContext& ctx = engine();
    CacheBuffer** table = new (std::nothrow) CacheBuffer*[slots]();
    if (table == nullptr) return;
    if (ctx.hash != ctx.first_hash) delete[] ctx.hash;
    ctx.hash = table;
    ctx.hash_slots = slots;
    for (int c = 0; c < ctx.chunk_count; ++c)
        for (int i = 0; i < ctx.chunk_size[c]; ++i)
            if (ctx.chunks[c][i].owner >= 0) hash_insert(&ctx.chunks[c][i]);
}

void reset_buffer(CacheBuffer* b) {
    b->owner = -1;
    b->block = -1;
    b->dirty = 0;
    b->checked = 0;
    b->held = 0;
    b->placed = 0;
    b->prev = b->next = nullptr;
    b->hash_next = nullptr;
    b->held_next = nullptr;
    b->committed_copy = nullptr;
    b->step_copy = nullptr;
    b->step_next = nullptr;
    b->held_since = 0;
}

// The bound the pool grows to for a block of `file`: a chosen one stands; the default one is
// CACHE_VIEWED_BUFFERS while the file's blocks are read from a view of it (engine/context.h).
int growth_bound(const RecordFile* file) {
    const EngineContext& ctx = engine();
    if (ctx.bound_chosen || ctx.buffer_limit < CACHE_VIEWED_BUFFERS) return ctx.buffer_limit;
    return file != nullptr && dos_read_viewed(file->file_handle) ? CACHE_VIEWED_BUFFERS : ctx.buffer_limit;
}

// One more chunk of free buffers at the tail of the recency list, while the pool is below its
// bound: true when it grew. A machine that has no memory to give keeps the pool as it is. Only the
// buffers' small headers are written here; the memory of their bytes is first touched by a read.
bool grow(const RecordFile* file = nullptr) {
    EngineContext& ctx = engine();
    const int room = growth_bound(file) - ctx.buffer_count;
    if (room <= 0 || ctx.chunk_count >= CACHE_CHUNKS) return false;
    const int n = room < CACHE_CHUNK_BUFFERS ? room : CACHE_CHUNK_BUFFERS;
    CacheBuffer* chunk = new (std::nothrow) CacheBuffer[static_cast<size_t>(n)];
    CacheBytes* bytes = chunk == nullptr ? nullptr : new (std::nothrow) CacheBytes[static_cast<size_t>(n)];
    if (bytes == nullptr) {
        delete[] chunk;
        return false;
    }
    ctx.chunks[ctx.chunk_count] = chunk;
    ctx.chunk_bytes[ctx.chunk_count] = bytes;
    ctx.chunk_size[ctx.chunk_count] = n;
    ++ctx.chunk_count;
    ctx.buffer_count += n;
    for (int i = 0; i < n; ++i) {
        reset_buffer(&chunk[i]);
        chunk[i].offsets = bytes[i].offsets;
        chunk[i].data = bytes[i].data;
        lru_push_tail(&chunk[i]);
    }
    if (static_cast<uint32_t>(2 * ctx.buffer_count) > ctx.hash_slots) {
        uint32_t slots = ctx.hash_slots;
        while (slots < static_cast<uint32_t>(2 * ctx.buffer_count)) slots *= 2;
        rehash(slots);
    }
    return true;
}

// New blocks that leave the pool early at a time, once every buffer is held.
constexpr int CACHE_NEW_LEAVING = 512;

// Whether a held buffer of `file`'s change may leave the pool early (rule 9, engine/journal.h): a
// block new to the file, so that nothing the committed header reaches changes when it is written in
// place, and not one the batch's change in progress made or wrote (giving that change up alone
// would need the bytes it found). Giving the whole change up needs nothing of it: the file's
// header never reached it. Never `keep`.
bool may_leave_early(const RecordFile* file, const CacheBuffer* buf, const CacheBuffer* keep) {
    return buf != keep && buf->block >= file->snapshot.next_free_block && buf->step_copy == nullptr &&
           !(file->step_open && buf->held_since == file->step);
}

// Every buffer is held: up to CACHE_NEW_LEAVING of the blocks that may leave early, those held
// longest first (the end of the held list), are written in place and become clean buffers at the
// tail of the recency list; if needed again they are read back from there. The commit then syncs
// the catalogue before its frames. True when any left.
bool leave_early(RecordFile* file, const CacheBuffer* keep) {
    // A batch's blocks only (and at its commit, once some left): a change alone that outgrows the
    // pool is refused.
    if (file == nullptr || file->held_new == 0 || !(file->batch_open || file->new_left_early)) return false;
    int eligible = 0;
    for (const CacheBuffer* b = file->held_blocks; b != nullptr; b = b->held_next)
        if (may_leave_early(file, b, keep)) ++eligible;
    int skip = eligible > CACHE_NEW_LEAVING ? eligible - CACHE_NEW_LEAVING : 0;
    bool left = false;
    for (CacheBuffer** at = &file->held_blocks; *at != nullptr;) {
        CacheBuffer* buf = *at;
        if (!may_leave_early(file, buf, keep) || skip-- > 0) {
            at = &buf->held_next;
            continue;
        }
        // Rule 9: a block the committed header cannot reach.
        assert(buf->block >= file->snapshot.next_free_block);
        if (blk_write_direct(buf->owner, buf->block, buf->data) != RF_OK) return left;
        *at = buf->held_next;
        file->held_count = static_cast<int16_t>(file->held_count - 1);
        file->held_new = static_cast<int16_t>(file->held_new - 1);
        file->new_left_early = 1;
        buf->held = 0;
        buf->placed = 0;
        buf->held_since = 0;
        buf->held_next = nullptr;
        buf->dirty = 0;
        lru_push_tail(buf);
        left = true;
    }
    return left;
}

// The buffer a miss takes: the least recently used one, unless it holds a block and the pool may
// grow instead; when every buffer is held, one that a new block of `file`'s batch left early
// (never `keep`). nullptr when none is to be had.
CacheBuffer* victim(RecordFile* file = nullptr, const CacheBuffer* keep = nullptr) {
    CacheBuffer* buf = engine().tail;
    if ((buf == nullptr || buf->owner != -1) && grow(file)) buf = engine().tail;
    if (buf == nullptr && leave_early(file, keep)) buf = engine().tail;
    return buf;
}

// Frees a buffer: no owner, found by nobody, the next victim.
void make_free(CacheBuffer* buf) {
    hash_remove(buf);
    buf->owner = -1;
    buf->block = -1;
    buf->dirty = 0;
    buf->checked = 0;
    if (!buf->held) {
        lru_unlink(buf);
        lru_push_tail(buf);
    }
}

int16_t write_back(CacheBuffer* buf) {
    // Rule 1 (engine/journal.h): a block a change holds never reaches the file before the commit.
    assert(!buf->held);
    const int16_t rc = blk_write_direct(buf->owner, buf->block, buf->data);
    if (rc == RF_OK) buf->dirty = 0;
    return rc;
}

// Sets a buffer aside as a spare: no owner, off the recency list and the hash, never a victim.
void make_spare(CacheBuffer* buf) {
    hash_remove(buf);
    lru_unlink(buf);
    buf->owner = -1;
    buf->block = -1;
    buf->dirty = 0;
    buf->checked = 0;
    buf->held = 1;
}

// Gives a held buffer's spare back to the pool as its next victim.
void drop_committed(CacheBuffer* buf) {
    CacheBuffer* spare = buf->committed_copy;
    if (spare == nullptr) return;
    buf->committed_copy = nullptr;
    spare->held = 0;
    lru_push_tail(spare);
}

// A change takes `buf`, whose committed bytes have not reached the file: they go to a spare buffer,
// the least recently used one (written back first when dirty). Without a victim to spare (a tiny
// pool), they are written in place instead. 0 or the write-back failure, with nothing changed.
int16_t keep_committed(RecordFile* file, CacheBuffer* buf) {
    CacheBuffer* spare = victim(file, buf);
    if (spare == nullptr || spare == buf) return write_back(buf);
    if (spare->owner != -1 && spare->dirty) {
        const int16_t rc = write_back(spare);
        if (rc != RF_OK) return rc;
    }
    make_spare(spare);
    std::memcpy(spare->data, buf->data, BLOCK_SIZE);
    buf->committed_copy = spare;
    buf->dirty = 0;
    return RF_OK;
}

// The batch's change `step` writes `buf`, which an earlier change of the batch holds: its bytes as
// they are go to a spare buffer first (the least recently used one, written back first when dirty).
// 0, or the write-back failure or RF_IO_ERROR without a buffer to spare, with nothing changed.
int16_t keep_step_start(RecordFile* file, CacheBuffer* buf) {
    CacheBuffer* spare = victim(file, buf);
    if (spare == nullptr) return engine().io_status = RF_IO_ERROR;
    if (spare->owner != -1 && spare->dirty) {
        const int16_t rc = write_back(spare);
        if (rc != RF_OK) return rc;
    }
    make_spare(spare);
    std::memcpy(spare->data, buf->data, BLOCK_SIZE);
    buf->step_copy = spare;
    buf->step_next = engine().step_copies;
    engine().step_copies = buf;
    return RF_OK;
}

void drop_step_copy(CacheBuffer* buf) {
    CacheBuffer* spare = buf->step_copy;
    if (spare == nullptr) return;
    buf->step_copy = nullptr;
    spare->held = 0;
    lru_push_tail(spare);
}

// Gives back every step copy still kept and empties the list of the buffers that had one.
void clear_step_copies() {
    EngineContext& ctx = engine();
    for (CacheBuffer* buf = ctx.step_copies; buf != nullptr;) {
        CacheBuffer* next = buf->step_next;
        drop_step_copy(buf);
        buf->step_next = nullptr;
        buf = next;
    }
    ctx.step_copies = nullptr;
}

// Ends the holding of one buffer taken off its file's held list: kept (committed: newer than the
// file until written in place), or given up (the bytes last committed come back, still waiting for
// their place, or the buffer is freed when the file has them).
void release_held(CacheBuffer* buf, bool keep) {
    const bool placed = buf->placed != 0;
    buf->held = 0;
    buf->placed = 0;
    buf->held_next = nullptr;
    buf->held_since = 0;
    drop_step_copy(buf);
    if (keep) {
        // A new block its commit wrote in place ahead of the journal is clean.
        buf->dirty = placed ? 0 : 1;
        lru_push_head(buf);
    } else if (buf->committed_copy != nullptr) {
        std::memcpy(buf->data, buf->committed_copy->data, BLOCK_SIZE);
        buf->dirty = 1;
        buf->checked = 0;
        lru_push_head(buf);
    } else {
        lru_push_tail(buf);
        make_free(buf);
    }
    drop_committed(buf);
}

int16_t sync_data(const RecordFile* file) {
    return dos_sync_data(file->file_handle) == 0 ? RF_OK : RF_IO_ERROR;
}

// The buffer for one block of the file: the cached one (*found), or the least recently used one,
// its old block written back first and its owner changed to this block. A failed write-back is
// returned and leaves the victim as it was; a pool whose every buffer is held gives RF_IO_ERROR.
int16_t take(RecordFile* file, int16_t block, CacheBuffer** out, bool* found) {
    ready();
    if (hdr_changed(file) != RF_OK) cache_forget(file->file_handle);
    CacheBuffer* buf = find(file->file_handle, block);
    *found = buf != nullptr;
    if (buf == nullptr) {
        buf = victim(file);
        if (buf == nullptr) return engine().io_status = RF_IO_ERROR;
        if (buf->owner != -1 && buf->dirty) {
            const int16_t rc = write_back(buf);
            if (rc != RF_OK) return rc;
        }
        hash_remove(buf);
        buf->owner = file->file_handle;
        buf->block = block;
        buf->dirty = 0;
        buf->checked = 0;
        hash_insert(buf);
    }
    touch(buf);
    *out = buf;
    return RF_OK;
}

}  // namespace

void cache_setup() {
    EngineContext& ctx = engine();
    if (ctx.buffer_limit < CACHE_MIN_BUFFERS || ctx.buffer_limit > CACHE_MAX_BUFFERS) ctx.buffer_limit = CACHE_BUFFERS;
    if (ctx.hash == nullptr) {
        ctx.hash = ctx.first_hash;
        ctx.hash_slots = CACHE_HASH_MIN_SLOTS;
    }
    std::memset(ctx.hash, 0, ctx.hash_slots * sizeof *ctx.hash);
    ctx.head = ctx.tail = nullptr;
    ctx.step_copies = nullptr;
    for (int c = 0; c < ctx.chunk_count; ++c)
        for (int i = 0; i < ctx.chunk_size[c]; ++i) {
            reset_buffer(&ctx.chunks[c][i]);
            lru_push_tail(&ctx.chunks[c][i]);
        }
    ctx.pool_ready = true;
    if (ctx.buffer_count == 0) grow();
    pos_reset();  // built from the blocks now forgotten
}

int cache_set_buffers(int count) {
    if (count < CACHE_MIN_BUFFERS) count = CACHE_MIN_BUFFERS;
    if (count > CACHE_MAX_BUFFERS) count = CACHE_MAX_BUFFERS;
    EngineContext& ctx = engine();
    for (int c = 0; c < ctx.chunk_count; ++c) {
        delete[] ctx.chunks[c];
        delete[] ctx.chunk_bytes[c];
    }
    ctx.chunk_count = 0;
    ctx.buffer_count = 0;
    ctx.buffer_limit = count;
    ctx.bound_chosen = count != CACHE_BUFFERS;  // the default bound, however it is asked for
    cache_setup();
    return count;
}

int cache_buffers() {
    ready();
    return engine().buffer_limit;
}

bool cache_wants_views() { return !engine().bound_chosen; }

int cache_allocated() {
    ready();
    return engine().buffer_count;
}

CacheBuffer* cache_buffer(int i) {
    ready();
    EngineContext& ctx = engine();
    for (int c = 0; c < ctx.chunk_count; ++c) {
        if (i < ctx.chunk_size[c]) return &ctx.chunks[c][i];
        i -= ctx.chunk_size[c];
    }
    return nullptr;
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

int16_t blk_peek(RecordFile* file, int16_t block, const uint8_t** data, int16_t* checked, int16_t** offsets) {
    *checked = 0;
    // Block -1 would be the header block; a negative number is never cached.
    if (block < 0) return engine().io_status = RF_SEEK_ERROR;
    CacheBuffer* buf;
    bool found;
    const int16_t taken = take(file, block, &buf, &found);
    if (taken != RF_OK) return taken;
    if (!found) {
        const int16_t rc = blk_read_direct(file->file_handle, block, buf->data);
        if (rc != RF_OK) {
            // Its bytes are no longer those of any block: nobody may find them again.
            make_free(buf);
            return rc;
        }
    }
    *data = buf->data;
    *checked = buf->checked;
    if (offsets) *offsets = buf->offsets;
    return RF_OK;
}

int16_t cache_pass(RecordFile* file, int32_t first, int32_t count, BlockVisit visit, void* context) {
    ready();
    if (hdr_changed(file) != RF_OK) cache_forget(file->file_handle);
    EngineContext& ctx = engine();
    const int16_t owner = file->file_handle;
    int32_t end = first + count;
    if (end > MAX_BLOCK_NUMBER + 1) end = MAX_BLOCK_NUMBER + 1;
    bool at_end = false;  // the file ends before `b`: only cached blocks are left to visit
    for (int32_t b = first < 0 ? 0 : first; b < end;) {
        const int32_t run = end - b < CACHE_READ_RUN ? end - b : CACHE_READ_RUN;
        int32_t blocks = 0;
        if (!at_end) {
            const int32_t got = dos_read_at(owner, (b + 1) * BLOCK_SIZE, ctx.read_run, static_cast<uint16_t>(run * BLOCK_SIZE));
            if (got < 0) return ctx.io_status = RF_SHORT_READ;
            blocks = got / BLOCK_SIZE;
            at_end = blocks < run;
        }
        // A change may hold blocks the file does not have yet: they are visited from the cache.
        for (int32_t k = 0; k < run; ++k) {
            const auto block = static_cast<int16_t>(b + k);
            const CacheBuffer* buf = find(owner, block);
            if (buf != nullptr) visit(context, block, buf->data, buf->checked, buf->offsets);
            else if (k < blocks) visit(context, block, ctx.read_run + k * BLOCK_SIZE, 0, nullptr);
        }
        b += run;
    }
    return RF_OK;
}

void blk_mark_checked(RecordFile* file, int16_t block, int16_t limit) {
    ready();
    CacheBuffer* buf = find(file->file_handle, block);
    if (buf != nullptr) buf->checked = limit;
}

namespace {

// `was_checked`: the buffer held the block's checked bytes before, so its offset table fits them.
int16_t write_block(RecordFile* file, const uint8_t* src, int16_t block, CacheBuffer** written,
                    bool* was_checked = nullptr) {
    if (block < 0) return engine().io_status = RF_SHORT_WRITE;
    ++engine().tree_stamp;
    file->header_dirty = 1;
    CacheBuffer* buf;
    bool found;
    const int16_t taken = take(file, block, &buf, &found);
    if (taken != RF_OK) return taken;
    if (was_checked != nullptr) *was_checked = found && buf->checked != 0;
    if (file->write_policy == RF_WRITE_WHILE_MAKING) {
        // A file being made: written back when the create closes it.
        buf->checked = 0;
        std::memcpy(buf->data, src, BLOCK_SIZE);
        buf->dirty = 1;
        *written = buf;
        return RF_OK;
    }
    if (!buf->held) {
        // What an earlier change committed and the file does not have yet is kept aside: a change
        // given up puts it back, a checkpoint writes it.
        if (buf->dirty) {
            const int16_t rc = keep_committed(file, buf);
            if (rc != RF_OK) return rc;
        }
        lru_unlink(buf);
        buf->held = 1;
        buf->held_since = file->step_open ? file->step : 0;
        buf->held_next = file->held_blocks;
        file->held_blocks = buf;
        file->held_count = static_cast<int16_t>(file->held_count + 1);
        if (block >= file->snapshot.next_free_block) file->held_new = static_cast<int16_t>(file->held_new + 1);
    } else if (file->step_open && buf->held_since != file->step && buf->step_copy == nullptr) {
        // Held by an earlier change of the batch: the bytes this one found are kept first.
        const int16_t rc = keep_step_start(file, buf);
        if (rc != RF_OK) return rc;
    }
    buf->checked = 0;
    std::memcpy(buf->data, src, BLOCK_SIZE);
    *written = buf;
    return RF_OK;
}

}  // namespace

int16_t blk_write(RecordFile* file, const uint8_t* src, int16_t block) {
    CacheBuffer* buf = nullptr;
    return write_block(file, src, block, &buf);
}

int16_t blk_write_checked(RecordFile* file, const uint8_t* src, int16_t block, int16_t limit, int16_t** offsets,
                          bool* table_kept) {
    CacheBuffer* buf = nullptr;
    bool was_checked = false;
    const int16_t r = write_block(file, src, block, &buf, &was_checked);
    if (table_kept != nullptr) *table_kept = was_checked;
    if (r != RF_OK) return r;
    buf->checked = limit;
    *offsets = buf->offsets;
    return RF_OK;
}

void cache_unhold(RecordFile* file, bool keep) {
    ready();
    ++engine().tree_stamp;
    if (!keep) ++engine().leaf_stamp;
    // Blocks given up undo changes the position summaries have already counted.
    if (!keep) pos_forget(file->file_handle);
    CacheBuffer* buf = file->held_blocks;
    while (buf != nullptr) {
        CacheBuffer* next = buf->held_next;
        release_held(buf, keep);
        buf = next;
    }
    file->held_blocks = nullptr;
    file->held_count = 0;
    file->held_new = 0;
    file->new_left_early = 0;
    clear_step_copies();
}

int cache_waiting(const RecordFile* file) {
    int waiting = 0;
    for (const CacheBuffer* buf = engine().head; buf != nullptr; buf = buf->next)
        if (buf->owner == file->file_handle && buf->dirty) ++waiting;
    for (const CacheBuffer* buf = file->held_blocks; buf != nullptr; buf = buf->held_next)
        if (buf->committed_copy != nullptr) ++waiting;
    return waiting;
}

void cache_end_step(RecordFile* file) {
    (void)file;  // one change at a time: every step copy is this file's
    clear_step_copies();
}

void cache_undo_step(RecordFile* file) {
    ready();
    ++engine().tree_stamp;
    ++engine().leaf_stamp;
    pos_forget(file->file_handle);  // the summaries may count what the change did
    CacheBuffer** at = &file->held_blocks;
    while (*at != nullptr) {
        CacheBuffer* buf = *at;
        if (buf->held_since == file->step) {
            *at = buf->held_next;
            file->held_count = static_cast<int16_t>(file->held_count - 1);
            if (buf->block >= file->snapshot.next_free_block) file->held_new = static_cast<int16_t>(file->held_new - 1);
            release_held(buf, false);
            continue;
        }
        if (buf->step_copy != nullptr) {
            std::memcpy(buf->data, buf->step_copy->data, BLOCK_SIZE);
            buf->checked = 0;
            drop_step_copy(buf);
        }
        at = &buf->held_next;
    }
    clear_step_copies();
}

int16_t cache_write_back(RecordFile* file) {
    ready();
    for (CacheBuffer* buf = engine().head; buf != nullptr; buf = buf->next) {
        if (buf->owner != file->file_handle || !buf->dirty) continue;
        const int16_t rc = write_back(buf);
        if (rc != RF_OK) return rc;
    }
    // A change in progress holds these blocks; what they last committed goes to its place.
    for (CacheBuffer* buf = file->held_blocks; buf != nullptr; buf = buf->held_next) {
        if (buf->committed_copy == nullptr) continue;
        const int16_t rc = blk_write_direct(buf->owner, buf->block, buf->committed_copy->data);
        if (rc != RF_OK) return rc;
        drop_committed(buf);
    }
    return RF_OK;
}

int32_t cache_place_new(RecordFile* file, int16_t from) {
    ready();
    EngineContext& ctx = engine();
    constexpr int run_blocks = JNL_STAGE_BYTES / BLOCK_SIZE;
    uint8_t* stage = ctx.journal_stage;
    const int64_t size = dos_file_size(file->file_handle);
    if (size < 0) return RF_IO_ERROR;
    const int64_t in_file = size / BLOCK_SIZE - 1;  // blocks the file holds
    // Blocks that are written: the held ones, and past the end of the file zeros for a number
    // handed out but not held (never written), so that the file has no hole. One that left the
    // pool early is in place already.
    const auto held_at = [&](int32_t block) -> const CacheBuffer* {
        const CacheBuffer* buf = find(file->file_handle, static_cast<int16_t>(block));
        return buf != nullptr && buf->held ? buf : nullptr;
    };
    for (int32_t first = from; first < file->next_free_block;) {
        if (held_at(first) == nullptr && first < in_file) {
            ++first;
            continue;
        }
        int32_t n = 0;
        while (n < run_blocks && first + n < file->next_free_block) {
            const int32_t block = first + n;
            const CacheBuffer* buf = held_at(block);
            if (buf == nullptr && block < in_file) break;
            // Rule 9 (engine/journal.h): only a block the committed header cannot reach goes in
            // place before the commit point.
            assert(block >= file->snapshot.next_free_block);
            std::memcpy(stage + n * BLOCK_SIZE, buf != nullptr ? buf->data : BLK_ZERO, BLOCK_SIZE);
            ++n;
        }
        const int64_t at = (static_cast<int64_t>(first) + 1) * BLOCK_SIZE;
        if (!dos_write_all_at(file->file_handle, at, stage, static_cast<size_t>(n) * BLOCK_SIZE)) return blk_io_failure();
        first += n;
    }
    int32_t placed = 0;
    for (CacheBuffer* buf = file->held_blocks; buf != nullptr; buf = buf->held_next)
        if (buf->block >= from && buf->block < file->next_free_block) {
            buf->placed = 1;
            ++placed;
        }
    return placed;
}

int16_t cache_release(RecordFile* file) {
    pos_forget(file->file_handle);
    ready();
    ++engine().tree_stamp;
    ++engine().leaf_stamp;
    for (CacheBuffer* buf = engine().head; buf != nullptr;) {
        CacheBuffer* next = buf->next;
        if (buf->owner == file->file_handle) {
            if (buf->dirty) {
                const int16_t rc = write_back(buf);
                if (rc != RF_OK) return rc;
            }
            make_free(buf);
        }
        buf = next;
    }
    return sync_data(file);
}

void cache_forget(int16_t os_handle) {
    pos_forget(os_handle);  // built from the blocks now forgotten
    ready();
    ++engine().tree_stamp;
    ++engine().leaf_stamp;
    if (os_handle < 0) return;
    EngineContext& ctx = engine();
    for (int c = 0; c < ctx.chunk_count; ++c)
        for (int i = 0; i < ctx.chunk_size[c]; ++i) {
            CacheBuffer& b = ctx.chunks[c][i];
            if (b.owner == os_handle && !b.held) make_free(&b);
        }
}
