// The frame of rf_add, rf_update and rf_delete: beginning a change of the current record, reading
// its stored image, and ending the change with one status.
#include "engine/op.h"
#include "engine/pos.h"
#include "engine/rec.h"
#include "engine/search.h"

int16_t rec_begin_current_change(RecordFile* file) {
    if (file->current_record == -1) return file->status = RF_NO_CURRENT;
    if (op_begin_change(file) != RF_OK) return file->status = RF_LOCK_FAILED;
    const int16_t lock = rec_lock_check(file);
    if (lock != RF_OK) return rec_end_change(file, lock);
    return RF_OK;
}

int16_t rec_read_current_image(RecordFile* file, int& length) {
    file->internal_access = 1;
    if (rec_search(file, RF_DATA_INDEX, "", file->current_record, file->work_buffer, file->work_buffer_size) != 0)
        return RF_NO_DATA;
    length = file->data_length;
    return length > file->work_buffer_size ? int16_t{RF_RECORD_TOO_LONG} : int16_t{RF_OK};
}

int16_t rec_end_change(RecordFile* file, int16_t result) {
    file->internal_access = 0;
    const int16_t ended = op_end_change(file);
    if (ended != RF_OK) result = ended;
    // A change that failed may have been undone in part: the summaries are built afresh.
    if (result != RF_OK) pos_forget(file->file_handle);
    return file->status = result;
}

void rec_target(RecordFile* file, int16_t index, char* key, int32_t record, uint8_t* data, int length) {
    file->op_index = index;
    file->op_key = key;
    file->op_record = record;
    file->op_data = reinterpret_cast<char*>(data);
    file->op_data_size = static_cast<int16_t>(length);
}
