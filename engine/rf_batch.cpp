// Batches of changes that commit together.
#include "engine/rf.h"

int16_t rf_begin_batch(RecordFile* file) {
    if (!rf_is_open(file)) return RF_NOT_OPEN;
    if (file->read_only || file->batch_open) return file->status = RF_BAD_ARGUMENT;
    file->batch_open = 1;
    return file->status = RF_OK;
}

int16_t rf_end_batch(RecordFile* file) {
    if (!rf_is_open(file)) return RF_NOT_OPEN;
    if (!file->batch_open) return file->status = RF_BAD_ARGUMENT;
    file->batch_open = 0;
    return file->status = RF_OK;
}
