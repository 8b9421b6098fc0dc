#include "engine/op.h"
#include "engine/rec.h"
#include "engine/search.h"

namespace {

int16_t finish(RecordFile* file, int16_t result) {
    file->internal_access = 0;
    const int16_t ended = op_end_change(file);
    if (ended != RF_OK) result = ended;
    return file->status = result;
}

}  // namespace

int16_t rf_delete(RecordFile* file, FieldDesc* fields) {
    if (!rf_is_open(file)) return RF_NOT_OPEN;
    if (file->current_record == -1) return file->status = RF_NO_CURRENT;
    if (op_begin_change(file) != RF_OK) return file->status = RF_LOCK_FAILED;
    const int16_t lock = rec_lock_check(file);
    if (lock != RF_OK) return finish(file, lock);
    const int32_t record = file->current_record;

    file->internal_access = 1;
    const int16_t found = rec_search(file, RF_DATA_INDEX, "", record, file->work_buffer, file->work_buffer_size);
    file->internal_access = 0;
    if (found != 0) return finish(file, RF_NO_DATA);
    const int length = file->data_length;
    if (length > file->work_buffer_size) return finish(file, RF_RECORD_TOO_LONG);

    const auto* image = reinterpret_cast<const uint8_t*>(file->work_buffer);
    int16_t r = rec_keys_lock_check(file, image, length, fields, record);
    if (r == RF_OK) r = rec_remove_keys(file, image, length, fields, record);
    if (r == RF_DICT_MISMATCH || r == RF_BAD_CHECKSUM) {  // checked before anything was removed
        file->current_record = -1;
        file->locked_record = -1;
        return finish(file, r);
    }
    if (r == RF_OK) r = key_lock(file, RF_DATA_INDEX);
    if (r == RF_OK) r = rec_remove_at_cursor(file, RF_DATA_INDEX);
    if (r == RF_OK) {
        r = rec_free_number(file, record);
    } else if (rec_search(file, RF_DATA_INDEX, "", record, nullptr, 0) == 0) {
        // The record is still there: it gets back the keys that a failed removal took away.
        rec_restore_keys(file, image, length, fields, record);
    }
    file->current_record = -1;
    file->locked_record = -1;
    return finish(file, r);
}
