// The engine-wide state, one copy for every open file: the block cache and its recency list, the
// two node work areas, the descent path, the status of the last direct transfer, the zero block and
// the record layer's second image buffer, and the position summaries of indexes.
// One operation at a time uses it.
#pragma once

#include <cstdint>

#include "engine/node.h"
#include "engine/pos.h"

constexpr int CACHE_BUFFERS = 10;
constexpr int DESCENT_PATH_SIZE = 32;  // levels; a taller tree in a header is refused at open

struct CacheBuffer {
    int16_t owner;        // operating-system handle of the file whose block this is; -1 = free
    int16_t block;        // block number held; -1 when never used
    int16_t dirty;        // 1 = newer than the file
    int16_t checked;      // block limit its bytes passed the node check with; 0 = not checked since
                          // they came in from the file or were last written
    CacheBuffer* next;    // next in recency order (head = most recently used); null after the tail
    uint8_t data[BLOCK_SIZE];
};

struct EngineContext {
    bool pool_ready;                    // the pool is set up on the first lookup of the run
    CacheBuffer buffers[CACHE_BUFFERS];
    CacheBuffer* head;
    uint8_t work[NODE_WORK_SIZE];       // node being searched, stepped or changed
    uint8_t split_work[NODE_WORK_SIZE]; // the new node of a split
    int16_t descent_path[DESCENT_PATH_SIZE];  // block passed through at each level above the leaves
    int16_t io_status;                  // last direct block or header transfer: 0, -4, -7, -8, -9
    uint8_t zero_block[NODE_WORK_SIZE];
    uint8_t image_work[MAX_DATA_LENGTH];      // rf_update: the new record image while the old one is
                                              // still needed to change and roll back its keys
    PosState positions;                 // position summaries of indexes (engine/pos.h)
};

EngineContext& engine();
