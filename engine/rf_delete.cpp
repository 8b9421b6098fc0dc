/*
 * Deletes the current record as one change: reads its packed image back, works out from it which
 * keys to remove, then removes the data entry and frees the record number, stopping at the first
 * failure.
 */
#include "engine/op.h"
#include "engine/rec.h"
#include "engine/search.h"

int16_t rf_delete(RecordFile* file, FieldDesc* fields) {
    if (!rf_is_open(file)) return RF_NOT_OPEN;
    if (file->read_only) return file->status = RF_BAD_ARGUMENT;
    const int16_t begun = rec_begin_current_change(file);
    if (begun != RF_OK) return begun;
    const int32_t record = file->current_record;

    int length = 0;
    const int16_t read = rec_read_current_image(file, length);
    file->internal_access = 0;
    if (read != RF_OK) return rec_end_change(file, read);

    const auto* image = reinterpret_cast<const uint8_t*>(file->work_buffer);
    int16_t r = rec_keys_lock_check(file, image, length, fields, record);
    if (r == RF_OK) r = rec_remove_keys(file, image, length, fields, record);
    if (r == RF_DICT_MISMATCH || r == RF_BAD_CHECKSUM) {  // checked before anything was removed
        file->current_record = -1;
        file->locked_record = -1;
        return rec_end_change(file, r);
    }
    // A failure gives the whole change up (engine/undo.h): the record keeps its keys.
    if (r == RF_OK) r = key_lock(file, RF_DATA_INDEX);
    if (r == RF_OK) r = rec_remove_at_cursor(file, RF_DATA_INDEX);
    if (r == RF_OK) r = rec_free_number(file, record);
    // Cleared on failure as well, so after a delete that failed in these steps the caller must
    // position on the record again before retrying; a failed image read returns before this point.
    file->current_record = -1;
    file->locked_record = -1;
    return rec_end_change(file, r);
}
