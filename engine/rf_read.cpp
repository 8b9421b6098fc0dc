#include "engine/context.h"
#include "engine/op.h"
#include "engine/rec.h"
#include "engine/rec_hint.h"
#include "engine/search.h"

namespace {

int16_t finish(RecordFile* file, int16_t result) {
    file->internal_access = 0;
    const int16_t ended = op_end_read(file);
    if (ended != RF_OK) result = ended;
    return file->status = result;
}

}  // namespace

int16_t rf_read(RecordFile* file, FieldDesc* fields) {
    if (!rf_is_open(file)) return RF_NOT_OPEN;
    // The dictionary's facts once for the whole read: its check, the image's signature and its count.
    const RecDictFacts dict = rec_dict_facts(fields);
    const int16_t valid = rec_check_facts(file, dict);
    if (valid != RF_OK) return valid;
    if (op_begin_read(file) != RF_OK) return file->status = RF_LOCK_FAILED;
    const int16_t released = rec_lock_release_moved(file);
    if (released != RF_OK && released != RF_NO_CURRENT) return finish(file, released);
    file->internal_access = 1;
    if (file->current_record == -1) return finish(file, RF_NO_CURRENT);

    char* const caller_data = file->op_data;
    // A read of a record read before goes straight to its leaf while the tree stands as it was.
    int16_t found = 0;
    if (!rec_hint_read(file, file->current_record, file->work_buffer, file->work_buffer_size, &found)) {
        found = rec_search(file, RF_DATA_INDEX, "", file->current_record, file->work_buffer,
                           file->work_buffer_size);
        if (found == 0) rec_hint_note(file, file->current_record);
    }
    file->op_data = caller_data;
    if (found != 0) return finish(file, RF_NOT_FOUND);
    const int length = file->data_length;
    // An image longer than the buffer was delivered cut: it is refused, never read past its end.
    if (length > file->work_buffer_size) return finish(file, RF_RECORD_TOO_LONG);

    const auto* image = reinterpret_cast<const uint8_t*>(file->work_buffer);
    // One walk of the image's items checks it and finds what the unpacking copies.
    RecItems* items = &engine().image_items;
    int16_t r = rec_check_image(image, length, fields, dict, items);
    if (r == RF_OK) r = rec_unpack(file, image, length, fields, dict.count, items);
    return finish(file, r);
}
