// The positioned search shared by finding, stepping and reading.
#include "engine/search.h"

#include "engine/ix.h"
#include "engine/ix_node.h"
#include "engine/op.h"

int16_t rec_search(RecordFile* file, int16_t index, const char* key, int32_t record, char* data,
                   int16_t capacity) {
    if (!rf_is_open(file)) return RF_NOT_OPEN;
    if (!ix_index_ok(index) || capacity < 0 || (capacity > 0 && !data) || ix_buffer_wraps(data, capacity))
        return file->status = RF_BAD_ARGUMENT;
    // Once this succeeds, the function must not return before op_end_read; the refusals above have
    // begun nothing to end.
    if (op_begin_read(file) != 0) return file->status = RF_LOCK_FAILED;
    key_release(file, index);

    uint8_t text[PREFIXED_KEY_SIZE];
    prefixed_key(text, index, key);
    file->op_index = index;
    file->op_key = reinterpret_cast<char*>(text);
    file->op_record = record;
    file->op_piece = 0;
    file->detail_status = 0;
    int16_t result = ix_search(file);
    // The search can land on another index's entry: a key beyond the last of index 1 may stop at
    // index 2's first, which counts as not found.
    if (result >= RF_NOT_FOUND && file->cursor_index[index] != index) {
        ix_clear_found(file);
        result = RF_NOT_FOUND;
    } else if (result >= 0) {
        if (capacity != 0) {
            const int16_t g = ix_gather(file, data, capacity);
            // A gather failure replaces even an exact 0, though the position was found.
            if (g != 0) result = g;
        }
        // Steps over the one-byte index prefix to the key text.
        file->op_key = file->found_key + 1;
    }
    // op_key must never be left pointing at the local search text.
    if (file->op_key == reinterpret_cast<char*>(text)) file->op_key = file->found_key;
    const int16_t e = op_end_read(file);
    if (e != 0) result = e;
    return file->status = result;
}
