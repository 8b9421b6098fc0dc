#include <cstring>

#include "engine/context.h"
#include "engine/ix.h"
#include "engine/op.h"
#include "engine/rec.h"
#include "engine/search.h"

namespace {

char empty_key[1] = "";

int16_t finish(RecordFile* file, int16_t result) {
    file->internal_access = 0;
    const int16_t ended = op_end_change(file);
    if (ended != RF_OK) result = ended;
    return file->status = result;
}

}  // namespace

int16_t rf_update(RecordFile* file, FieldDesc* fields) {
    if (!rf_is_open(file)) return RF_NOT_OPEN;
    if (file->field_checks) {
        const int16_t valid = rec_validate(fields, true);
        if (valid != RF_OK) return file->status = valid;
    }
    if (file->current_record == -1) return file->status = RF_NO_CURRENT;
    if (op_begin_change(file) != RF_OK) return file->status = RF_LOCK_FAILED;
    const int16_t lock = rec_lock_check(file);
    if (lock != RF_OK) return finish(file, lock);
    const int32_t record = file->current_record;

    // The new image first: a record that cannot fit is refused before any key changes.
    uint8_t* new_image = engine().image_work;
    int room = file->work_buffer_size;
    if (room > MAX_DATA_LENGTH) room = MAX_DATA_LENGTH;
    const int new_length = rec_pack(new_image, room, fields, file->record_tag);
    if (new_length < 0) return finish(file, RF_RECORD_TOO_LONG);

    file->internal_access = 1;
    auto* old_image = reinterpret_cast<uint8_t*>(file->work_buffer);
    if (rec_search(file, RF_DATA_INDEX, "", record, file->work_buffer, file->work_buffer_size) != 0)
        return finish(file, RF_NO_DATA);
    const int old_length = file->data_length;
    if (old_length > file->work_buffer_size) return finish(file, RF_RECORD_TOO_LONG);

    int16_t r = rec_change_keys(file, old_image, old_length, new_image, new_length, fields, record);
    if (r != RF_OK) return finish(file, r);

    file->op_index = RF_DATA_INDEX;
    file->op_key = empty_key;
    file->op_record = record;
    file->op_data = reinterpret_cast<char*>(new_image);
    file->op_data_size = static_cast<int16_t>(new_length);
    r = ix_replace(file);
    if (r != RF_OK) {
        // Keys and image must agree: put the old keys back, and the old image over whatever the failed
        // replacement left (the new image, or none).
        rec_change_keys(file, new_image, new_length, old_image, old_length, fields, record);
        file->op_index = RF_DATA_INDEX;
        file->op_key = empty_key;
        file->op_record = record;
        file->op_data = reinterpret_cast<char*>(old_image);
        file->op_data_size = static_cast<int16_t>(old_length);
        if (ix_replace(file) == RF_NOT_FOUND) rec_store_data(file, RF_DATA_INDEX, record, old_image, old_length);
    }
    return finish(file, r);
}
