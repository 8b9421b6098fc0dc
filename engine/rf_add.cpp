#include "engine/ix.h"
#include "engine/op.h"
#include "engine/rec.h"

int16_t rf_add(RecordFile* file, FieldDesc* fields) {
    if (!rf_is_open(file)) return RF_NOT_OPEN;
    if (file->read_only) return file->status = RF_BAD_ARGUMENT;
    const int16_t valid = rec_check_fields(file, fields, true);
    if (valid != RF_OK) return valid;
    if (op_begin_change(file) != RF_OK) return file->status = RF_LOCK_FAILED;

    // Packed before a number is taken, so that a record that cannot fit changes nothing at all.
    auto* image = reinterpret_cast<uint8_t*>(file->work_buffer);
    const int length = rec_pack(image, file->work_buffer_size, fields, file->record_tag);
    if (length < 0) return rec_end_change(file, RF_RECORD_TOO_LONG);

    int32_t number = -1;
    int16_t r = rec_take_number(file, number);
    if (r != RF_OK) return rec_end_change(file, r);

    // A failure gives the whole change up (engine/undo.h): nothing of the record stays behind.
    r = rec_insert_keys(file, image, length, fields, number);
    if (r != RF_OK) return rec_end_change(file, r);
    const int16_t stored = rec_store_data(file, RF_DATA_INDEX, number, image, length);
    // A full file says so; any other failure of the store is a record without its data.
    if (stored != RF_OK) return rec_end_change(file, stored == RF_NO_BLOCKS ? int16_t{RF_NO_BLOCKS} : int16_t{RF_NO_DATA});
    file->current_record = number;
    return rec_end_change(file, RF_OK);
}
