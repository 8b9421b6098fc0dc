// Block I/O, the block cache, the file header and number allocation.
// Block n lies at file offset (n + 1) * BLOCK_SIZE; the header block is at offset 0.
#pragma once

#include <cstdint>

#include "engine/node.h"
#include "engine/rf.h"

constexpr int BLK_EXTEND_STEP = 32;  // blocks an open file grows by at a time

// Reads block `block` into `dest` (BLOCK_SIZE bytes) through the cache.
// 0, RF_SEEK_ERROR / RF_SHORT_READ, or the write-back failure of an evicted buffer (RF_IO_ERROR,
// RF_SHORT_WRITE).
int16_t blk_read(RecordFile* file, int16_t block, uint8_t* dest);
// As blk_read, and *checked is the block limit the cached bytes passed the node check with
// (blk_mark_checked), 0 when they have not passed it since they came in from the file or were written.
int16_t blk_read_checked(RecordFile* file, int16_t block, uint8_t* dest, int16_t* checked);
// As blk_read_checked, but hands out the cached bytes in place instead of a copy: *data stays valid
// until the next block operation (any read, write or forget may give the buffer to another block),
// and must not be written to.
// With `offsets`, also the buffer's table of entry offsets, which the node check fills and which is
// valid while *checked is not 0.
int16_t blk_peek(RecordFile* file, int16_t block, const uint8_t** data, int16_t* checked,
                 int16_t** offsets = nullptr);
// Hands every block first .. first + count - 1 of the file to `visit` in block order, for a pass
// that needs each block once: the cached bytes where the block is cached (they may be newer than
// the file's), with their check limit and entry offsets (blk_peek); else the file's bytes, read in
// runs of up to CACHE_READ_RUN blocks, with `checked` 0 and no offsets. Nothing comes into the
// cache and nothing leaves it; the bytes are valid during the call only. A block neither in the
// file nor cached is not visited. 0, or the status of a failed read (the blocks before it were
// visited).
using BlockVisit = void (*)(void* context, int16_t block, const uint8_t* data, int16_t checked, int16_t* offsets);
int16_t cache_pass(RecordFile* file, int32_t first, int32_t count, BlockVisit visit, void* context);
// Notes that the bytes of the block just read passed the node check against `limit`.
void blk_mark_checked(RecordFile* file, int16_t block, int16_t limit);
// Writes `src` (BLOCK_SIZE bytes) as block `block` into the cache. While a file is made (write
// policy 0) the buffer is only marked dirty; otherwise it is held for the change in progress and
// reaches the file after the change commits. Committed bytes the file does not have yet are kept in
// a spare buffer meanwhile. 0, or the write-back failure of an evicted buffer or of the buffer
// taken as the spare, or RF_IO_ERROR when every buffer is held.
int16_t blk_write(RecordFile* file, const uint8_t* src, int16_t block);
// As blk_write, for a node that has passed the node check against `limit`: the buffer is marked so
// at once, and *offsets is its table of entry offsets, which the caller fills before the next block
// operation. *table_kept (when asked) says whether the table still describes the bytes the buffer
// held before, checked, so that the caller may only adjust it.
int16_t blk_write_checked(RecordFile* file, const uint8_t* src, int16_t block, int16_t limit, int16_t** offsets,
                          bool* table_kept = nullptr);
// Hands out next_free_block: the new block number, -1 when the header could not be written,
// RF_NO_BLOCKS when the block would be MAX_BLOCK_NUMBER + 1 or more (nothing changed then).
int16_t blk_alloc(RecordFile* file);
// Keeps at least tree_height + 1 zero blocks past next_free_block in the file, so that a chain of
// splits up to a new root finds its blocks. An open file grows by BLK_EXTEND_STEP blocks at a time
// (the last step stops at the block limit): block_extent grows at once and the zero blocks are
// written when the change commits. A file being made gets exactly the blocks it needs, written
// directly (RF_SHORT_WRITE when one cannot be written; the blocks written stay counted). RF_NO_BLOCKS, changing
// nothing, when the spare blocks would need block numbers past MAX_BLOCK_NUMBER. The result is
// also left in detail_status.
int16_t blk_reserve(RecordFile* file);
// Writes the file's dirty buffers back and frees all of its buffers, then has the system flush
// its buffers. 0, the first write-back failure (buffers not yet visited keep their state), or
// RF_IO_ERROR when the flush fails.
int16_t cache_release(RecordFile* file);
// Frees every buffer of that operating-system handle without writing anything (held ones stay).
void cache_forget(int16_t os_handle);
// Writes the file's dirty buffers back, and the committed bytes kept aside for blocks the change in
// progress holds, nothing else: 0 or the first failure.
int16_t cache_write_back(RecordFile* file);
// Writes the blocks from `from` up to next_free_block in place, in ascending order and large writes:
// those the change in progress holds with their bytes, and past the end of the file a number handed
// out but never written as zeros (a block of the batch that left the pool early is in place
// already). `from` is at or past the committed next_free_block, so nothing the file's header
// reaches changes (rule 9, engine/journal.h). The held ones are marked placed: clean once the
// change commits, and left out of its journal frames. The count of those, or the write's failure
// (negative; the change is then given up, and the bytes written reach nothing).
int32_t cache_place_new(RecordFile* file, int16_t from);
// The file's committed blocks that have not reached their place: dirty buffers, and the committed
// copies kept for blocks the change in progress holds (for the journal's assertions).
int cache_waiting(const RecordFile* file);
// Ends the holding of the file's change: `keep`, the buffers stay cached as the newest, dirty (the
// change committed); else each gets back the committed bytes kept aside for it, or is freed when
// the file has them (the change is given up).
void cache_unhold(RecordFile* file, bool keep);
// The batch's change in progress (RecordFile::step) ends: kept, the bytes it found are no longer
// needed; given up, every block it wrote gets them back (a block it was the first to hold as for
// cache_unhold without `keep`), and it holds nothing any more.
void cache_end_step(RecordFile* file);
void cache_undo_step(RecordFile* file);
// The pool's bound. cache_set_buffers sets the pool up afresh with room for `count` buffers (held
// within CACHE_MIN_BUFFERS..CACHE_MAX_BUFFERS), forgetting every cached block and giving back the
// memory of the buffers it had; for tests and small machines, with no file open (blocks waiting for
// their place would be forgotten too). Returns the bound used.
int cache_set_buffers(int count);
int cache_buffers();
// Whether the files opened now may read their blocks from views (dos_view_allow): with the default
// bound, whose pool then stops at CACHE_VIEWED_BUFFERS; not with a chosen one, which was chosen to
// keep memory low and would have the view's pages added to it.
bool cache_wants_views();
// The buffers allocated so far (the pool grows up to its bound), and buffer i of them (for tests),
// or nullptr past the last.
int cache_allocated();
struct CacheBuffer;
CacheBuffer* cache_buffer(int i);

// Reads the HDR_STORED_SIZE bytes at offset 0 (the header and the record counts) into dest: 0,
// RF_BAD_HEADER (marker letters), RF_SHORT_READ (short or refused).
int16_t hdr_read(RecordFile* file, uint8_t* dest);
// While a file is made (write policy 0): raises change_counter and writes the handle's header
// copies: 0 (header_dirty cleared), RF_IO_ERROR, RF_SHORT_WRITE. An open file's header is only marked dirty: the commit
// of the change writes it (engine/journal.h).
int16_t hdr_write(RecordFile* file);
// Shared access without the file lock: -1 when another process has rewritten the header since
// (the new counter is kept), else 0 or a hdr_read failure. Always 0 in exclusive access.
int16_t hdr_changed(RecordFile* file);
// Copies the file's header into the handle, forgetting the file's cached blocks when its counter
// changed. 0 or a hdr_read failure.
int16_t hdr_refresh(RecordFile* file);

// Hands out the header's next_record into op_record.
int16_t rec_alloc_number(RecordFile* file);

// Direct transfers of one block between the file and memory, bypassing the cache; they set
// engine().io_status. Read: 0, RF_SEEK_ERROR (no such block), RF_SHORT_READ (short or refused).
// Write: 0, RF_IO_ERROR (refused), RF_SHORT_WRITE (short, or no such block).
// A negative block number is refused as a failed seek (it would address the header block or
// lie before the file).
int16_t blk_read_direct(int16_t os_handle, int16_t block, uint8_t* dest);
// A block of zeros, what spare blocks past the ones in use hold.
extern const uint8_t BLK_ZERO[BLOCK_SIZE];
// Writes zero blocks from the end of the file up to block `extent` - 1 (never past
// MAX_BLOCK_NUMBER): the spare blocks a header counts. 0 or the failure (blk_io_failure).
int16_t blk_extend_to(int16_t os_handle, int32_t extent);
// The status of a failed write or sync of the file or its journal: RF_DISK_FULL when the device
// is full, RF_IO_ERROR otherwise.
int16_t blk_io_failure();
int16_t blk_write_direct(int16_t os_handle, int16_t block, const uint8_t* src);

// Sets the pool up afresh: every buffer free and clean, linked in pool order (the first buffer the
// most recent). Done by the first lookup of the run; tests call it for a known recency order.
// Forgets every cached block and every position summary (engine/pos.h), as a new process has none.
void cache_setup();
