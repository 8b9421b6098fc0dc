// The engine-wide state, one copy for every open file: the block cache and its recency list, the
// two node work areas, the descent path, the status of the last direct transfer, the journal's
// staging area, the record layer's second image buffer, and the position summaries of indexes.
// One operation at a time uses it.
#pragma once

#include <cstdint>

#include "engine/journal_format.h"
#include "engine/node.h"
#include "engine/pos.h"
#include "engine/rec.h"

// The pool's bound: CACHE_BUFFERS unless cache_set_buffers chose another, between CACHE_MIN_BUFFERS
// and CACHE_MAX_BUFFERS. The pool starts with one chunk of CACHE_CHUNK_BUFFERS and grows by a chunk
// whenever a block would otherwise push out another, up to the bound: it grows with the part of the
// files that is read, and by default holds a whole catalogue of the largest size (32,767 blocks).
// A change keeps every block it writes in the pool until it commits (but for the new blocks of a
// batch's earlier changes, which may leave a full pool written in place, engine/journal.h rule 9),
// so the bound must hold the largest change: splits up to the root in every index an update
// touches, about 160 blocks in a five-level tree. A smaller bound (for tests) refuses such a change
// whole. While the blocks read come from a view of the file (dos_read_viewed), a miss costs about a
// memory copy and the default bound stops the pool's growth at CACHE_VIEWED_BUFFERS, so that the
// file's pages are not held twice, once in the view and once here.
constexpr int CACHE_BUFFERS = 32768;
constexpr int CACHE_VIEWED_BUFFERS = 4096;
constexpr int CACHE_MIN_BUFFERS = 64;
constexpr int CACHE_MAX_BUFFERS = 32768;
constexpr int CACHE_CHUNK_BUFFERS = 512;
constexpr int CACHE_CHUNKS = CACHE_MAX_BUFFERS / CACHE_MIN_BUFFERS;  // chunks can be as small as a bound
constexpr int CACHE_HASH_MIN_SLOTS = 1 << 10;  // the hash starts so and doubles to stay twice the pool
constexpr int CACHE_READ_RUN = 32;  // blocks cache_pass reads at once (engine/blk.h), within one
                                    // dos_read_at
constexpr int DESCENT_PATH_SIZE = 32;  // levels; a taller tree in a header is refused at open

struct CacheBuffer {
    int16_t owner;        // operating-system handle of the file whose block this is; -1 = free
    int16_t block;        // block number held; -1 when never used
    int16_t dirty;        // 1 = newer than the file: committed, not yet written in place
                          // (exclusive access leaves committed blocks so, engine/journal.h)
    int16_t checked;      // block limit its bytes passed the node check with; 0 = not checked since
                          // they came in from the file or were last written
    int16_t held;         // 1 = written by the change in progress, which has not committed: never
                          // evicted, never written to the file before the commit
    int16_t placed;       // 1 = held, and a block new to the file that its commit wrote in place
                          // ahead of the journal (rule 9, engine/journal.h): clean once committed
    CacheBuffer* prev;    // recency list (head = most recently used); held buffers are not on it
    CacheBuffer* next;
    CacheBuffer* hash_next;   // the next buffer of the same hash slot
    CacheBuffer* held_next;   // the next buffer held by the same file's change
    // The bytes a change given up goes back to (engine/undo.h), kept in spare buffers: a spare has no
    // owner and is on neither the recency list nor a hash slot. For the whole change: the file's
    // bytes (nothing to keep), or, when those are older than the last commit, committed_copy (put
    // back if the change is given up, written at a checkpoint). For the batch's change in
    // progress, number held_since: a block it first held goes back as for the whole change; a
    // block an earlier change of the batch held goes back to step_copy, its bytes as the change
    // found them, taken at its first write in that change.
    CacheBuffer* committed_copy;
    CacheBuffer* step_copy;
    CacheBuffer* step_next;   // the next buffer with a step_copy (EngineContext::step_copies)
    uint32_t held_since;      // the batch change (RecordFile::step) that first held it; 0 = none
    // The bytes live apart from these fields (CacheBytes), so that a new chunk touches only its
    // small headers and a buffer's memory is first touched when a block is read into it.
    int16_t* offsets;     // where each entry starts, found by the node check: valid while
                          // `checked` is not 0 (NODE_MAX_ENTRIES of them)
    uint8_t* data;        // BLOCK_SIZE bytes
};

struct CacheBytes {
    int16_t offsets[NODE_MAX_ENTRIES];
    uint8_t data[BLOCK_SIZE];
};

struct EngineContext {
    bool pool_ready;                    // the pool is set up on the first lookup of the run
    int buffer_limit;                   // the pool's bound; 0 = CACHE_BUFFERS
    bool bound_chosen;                  // by cache_set_buffers: it stands, and files get no views
    int buffer_count;                   // buffers allocated so far, in the chunks
    int chunk_count;
    CacheBuffer* chunks[CACHE_CHUNKS];  // chunk c holds chunk_size[c] buffers, allocated for good
    CacheBytes* chunk_bytes[CACHE_CHUNKS];  // and their bytes
    int chunk_size[CACHE_CHUNKS];
    CacheBuffer** hash;                 // hash_slots chains of buffers by (owner, block): first_hash
    uint32_t hash_slots;                // until the pool outgrows it; a power of two, at least
    CacheBuffer* first_hash[CACHE_HASH_MIN_SLOTS];  // twice the buffers allocated when memory allows
    CacheBuffer* step_copies;           // the buffers with a step_copy, so that the end of a step
                                        // visits those and not every block the batch holds
    CacheBuffer* head;
    CacheBuffer* tail;
    uint8_t read_run[CACHE_READ_RUN * BLOCK_SIZE];  // cache_pass: the run of blocks just read
    uint8_t work[NODE_WORK_SIZE];       // node being searched, stepped or changed
    uint8_t split_work[NODE_WORK_SIZE]; // the new node of a split
    int16_t descent_path[DESCENT_PATH_SIZE];  // block passed through at each level above the leaves
    int16_t descent_slot[DESCENT_PATH_SIZE];  // and the slot the search took there
    int16_t descent_leaf;               // the leaf the last descent reached
    uint8_t descent_hopped;             // it went on into a right sibling at some level
    int16_t io_status;                  // last direct block or header transfer: 0 or an RF_* I/O status
    uint8_t journal_stage[JNL_STAGE_BYTES];   // journal frames gathered for one write
    uint8_t image_work[MAX_DATA_LENGTH];      // rf_update: the new record image while the old one is
                                              // still needed to change and roll back its keys
    PosState positions;                 // position summaries of indexes (engine/pos.h)
    RecItems image_items;               // rf_read: the items of the image being read, as checked
    RecDictMemo dict_memo;              // the dictionary last asked about (rec_dict_facts)
    uint32_t tree_stamp;                // moves whenever a cached block may have changed or a change
                                        // begins or ends: record-data hints older than it are void
    uint32_t leaf_stamp;                // moves when cached blocks are given up, put back or dropped:
                                        // the leaves last reached by each index (ix_search.cpp) are void
};

// The one context of the process: plain data, zero before any code runs, so that it may be used
// from anywhere at any time; reached inline, since every block lookup asks for it.
extern EngineContext engine_context;
inline EngineContext& engine() { return engine_context; }
