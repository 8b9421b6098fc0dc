// Batches of changes that commit together: the batch is one outer change around them.
#include "engine/op.h"
#include "engine/rf.h"

int16_t rf_begin_batch(RecordFile* file) {
    if (!rf_is_open(file)) return RF_NOT_OPEN;
    if (file->read_only || file->batch_open) return file->status = RF_BAD_ARGUMENT;
    // The change opened here stays open after the return until rf_end_batch ends it, so changes
    // made in between nest inside it.
    if (op_begin_change(file) != RF_OK) return file->status = RF_LOCK_FAILED;
    file->batch_open = 1;
    file->batch_failure = RF_OK;
    return file->status = RF_OK;
}

int16_t rf_end_batch(RecordFile* file) {
    if (!rf_is_open(file)) return RF_NOT_OPEN;
    if (!file->batch_open) return file->status = RF_BAD_ARGUMENT;
    file->batch_open = 0;
    // Taken out and cleared before either ending, so that a given-up batch leaves no failure
    // behind in the handle.
    const int16_t failure = file->batch_failure;
    file->batch_failure = RF_OK;
    if (failure != RF_OK) {
        op_abort_change(file);
        return file->status = failure;
    }
    return file->status = op_end_change(file);
}
