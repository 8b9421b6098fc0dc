// The block cache's bound, for a process that would rather keep its memory low than keep a large
// catalogue's blocks at hand.
#pragma once

#include <cstdint>

#include "engine/rf.h"

// rf_set_cache_blocks: the block cache holds at most `blocks` blocks (within 64..32,768) from now
// on, and no file is read through a view of it: the blocks it does not hold are read from the file
// again when they are needed. By default the cache grows to a whole catalogue of the largest size,
// or to 4,096 blocks while a file's blocks come from a view of it, whose pages then stay resident
// too. Only while the cache holds no file's blocks (before the first open, or after every file was
// closed): the bound used, or RF_BAD_ARGUMENT with nothing changed. 32,768 is the default bound
// again, views included.
int32_t rf_set_cache_blocks(int32_t blocks);
