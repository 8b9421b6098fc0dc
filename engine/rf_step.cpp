/*
 * Moves a handle through one index by passing the direction to a rec_step function, and keeps
 * current_record in line with the outcome.
 */
#include "engine/op.h"
#include "engine/rec.h"

int16_t rf_step(RecordFile* file, int16_t index, int16_t direction) {
    char* const caller_data = file->op_data;
    int16_t r;
    if (!rf_is_open(file)) {
        r = RF_NOT_OPEN;
    } else if (index < 1 || index > RF_MAX_INDEX) {
        r = file->status = RF_BAD_ARGUMENT;
    } else {
        switch (direction) {
            case RF_NEXT: r = rec_step_next(file, index); break;
            case RF_PREV: r = rec_step_prev(file, index); break;
            case RF_FIRST: r = rec_step_first(file, index); break;
            case RF_LAST: r = rec_step_last(file, index); break;
            default: r = file->status = RF_BAD_ARGUMENT; break;
        }
        file->op_data = caller_data;
    }
    // A refused or failed step, even on a closed handle, leaves no current record.
    file->current_record = r == RF_OK ? file->op_record : -1;
    return r;
}
