#include "engine/rf_cache.h"

#include "engine/blk.h"
#include "engine/context.h"

int32_t rf_set_cache_blocks(int32_t blocks) {
    // Setting the pool up afresh forgets every cached block: none may belong to a file in use.
    for (int i = 0; i < cache_allocated(); ++i)
        if (cache_buffer(i)->owner >= 0) return RF_BAD_ARGUMENT;
    return cache_set_buffers(static_cast<int>(blocks));  // held within its range there
}
