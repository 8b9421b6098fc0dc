// Block I/O, the block cache, the file header and number allocation.
// Block n lies at file offset (n + 1) * BLOCK_SIZE; the header block is at offset 0.
#pragma once

#include <cstdint>

#include "engine/rf.h"

// Reads block `block` into `dest` (BLOCK_SIZE bytes) through the cache.
// 0, -7 / -9, or the write-back failure of an evicted buffer (-4, -8).
int16_t blk_read(RecordFile* file, int16_t block, uint8_t* dest);
// Writes `src` (BLOCK_SIZE bytes) as block `block` through the cache, as the write policy says.
int16_t blk_write(RecordFile* file, const uint8_t* src, int16_t block);
// Hands out next_free_block: the new block number, -1 when the header could not be written,
// RF_NO_BLOCKS when the block would be MAX_BLOCK_NUMBER + 1 or more (nothing changed then).
int16_t blk_alloc(RecordFile* file);
// Extends the file with zero blocks until block_extent - next_free_block >= tree_height + 1.
int16_t blk_reserve(RecordFile* file);
int16_t cache_flush(RecordFile* file);
int16_t cache_release(RecordFile* file);
void cache_forget(int16_t os_handle);

int16_t hdr_read(RecordFile* file, uint8_t* dest);  // dest: HEADER_SIZE bytes
int16_t hdr_write(RecordFile* file);
int16_t hdr_changed(RecordFile* file);
int16_t hdr_refresh(RecordFile* file);

// Hands out the header's next_record into op_record.
int16_t rec_alloc_number(RecordFile* file);

// Direct transfers of one block between the file and memory, bypassing the cache; they set
// engine().io_status. Read: 0, -7 (seek), -9 (short). Write: 0, -4 (refused), -8 (short or seek).
// A negative block number is refused as a failed seek (it would address the header block or
// lie before the file).
int16_t blk_read_direct(int16_t os_handle, int16_t block, uint8_t* dest);
int16_t blk_write_direct(int16_t os_handle, int16_t block, const uint8_t* src);

// Sets the pool up afresh: every buffer free and clean, linked in pool order. Done by the first
// lookup of the run; tests call it for a known recency order. Forgets every cached block.
void cache_setup();
