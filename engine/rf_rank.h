// The ordinal of the record an index stands on, for callers that find a record by key and then
// show it at its place in the index's order (a search as the user types).
#pragma once

#include <cstdint>

#include "engine/rf.h"

// rf_rank: the position (0 = the first) in index `index`'s order of the record its cursor stands
// on, as left by rf_find or rf_step: where rf_position would have to go to stand there again.
// Answered from the index's position summary (engine/pos.h) and the one leaf under the cursor, so
// it costs no walk. 0 with *position set; RF_NO_CURRENT when the index stands on no record of its
// own (never positioned, run off an end, its record deleted, or the file changed under it);
// RF_BAD_ARGUMENT, RF_NOT_OPEN, RF_LOCK_FAILED, or RF_TREE_DAMAGED and a read failure as for
// rf_count. Moves no cursor and leaves current_record as it was.
int16_t rf_rank(RecordFile* file, int16_t index, int32_t* position);
