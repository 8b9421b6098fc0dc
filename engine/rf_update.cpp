#include "engine/context.h"
#include "engine/ix.h"
#include "engine/op.h"
#include "engine/rec.h"

namespace {

char empty_key[1] = "";

// Writes `image` as the stored image of `record`.
int16_t replace_image(RecordFile* file, int32_t record, uint8_t* image, int length) {
    rec_target(file, RF_DATA_INDEX, empty_key, record, image, length);
    return ix_replace(file);
}

}  // namespace

int16_t rf_update(RecordFile* file, FieldDesc* fields) {
    if (!rf_is_open(file)) return RF_NOT_OPEN;
    if (file->read_only) return file->status = RF_BAD_ARGUMENT;
    const int16_t valid = rec_check_fields(file, fields, true);
    if (valid != RF_OK) return valid;
    const int16_t begun = rec_begin_current_change(file);
    if (begun != RF_OK) return begun;
    const int32_t record = file->current_record;

    // The new image first: a record that cannot fit is refused before any key changes.
    uint8_t* new_image = engine().image_work;
    int room = file->work_buffer_size;
    if (room > MAX_DATA_LENGTH) room = MAX_DATA_LENGTH;
    const int new_length = rec_pack(new_image, room, fields, file->record_tag);
    if (new_length < 0) return rec_end_change(file, RF_RECORD_TOO_LONG);

    int old_length = 0;
    const int16_t read = rec_read_current_image(file, old_length);
    if (read != RF_OK) return rec_end_change(file, read);
    auto* old_image = reinterpret_cast<uint8_t*>(file->work_buffer);

    int16_t r = rec_change_keys(file, old_image, old_length, new_image, new_length, fields, record);
    if (r != RF_OK) return rec_end_change(file, r);

    // A failure gives the whole change up (engine/undo.h): the old keys and image stay.
    return rec_end_change(file, replace_image(file, record, new_image, new_length));
}
