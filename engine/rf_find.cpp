#include <cstring>

#include "engine/op.h"
#include "engine/rec.h"
#include "engine/search.h"

namespace {

// The search result r turned into the result of the mode.
int16_t by_mode(RecordFile* file, int16_t index, int16_t r, int16_t mode) {
    switch (mode) {
        case RF_FIND_EQUAL: return r == 1 ? RF_OK : RF_NOT_FOUND;
        case RF_FIND_AFTER:
            if (r == 1) return rec_step_next(file, index);
            return r == 2 ? RF_OK : RF_NOT_FOUND;
        case RF_FIND_AT_OR_AFTER:
            if (r == 1) return RF_OK;
            return r == 2 ? RF_FOUND_GREATER : RF_NOT_FOUND;
        case RF_FIND_BEFORE: return rec_step_prev(file, index);
        case RF_FIND_AT_OR_BEFORE: {
            if (r == 1) return RF_OK;
            const int16_t s = rec_step_prev(file, index);
            return s == RF_OK ? int16_t{RF_FOUND_LESSER} : s;
        }
        default: return r;
    }
}

}  // namespace

int16_t rf_find(RecordFile* file, int16_t index, const char* key, char key_type, int16_t mode) {
    // A text the search's work area cannot hold, and a key type other than 'S' where the mode would
    // step from an old position, are refused before anything moves.
    if (strnlen(key, MAX_SEARCH_TEXT + 1) > static_cast<size_t>(MAX_SEARCH_TEXT)) {
        file->current_record = -1;
        return RF_BAD_ARGUMENT;
    }
    if (key_type != 'S' && (mode == RF_FIND_BEFORE || mode == RF_FIND_AT_OR_BEFORE)) {
        file->current_record = -1;
        return RF_BAD_KEY_TYPE;
    }
    if (op_begin_read(file) != RF_OK) return RF_LOCK_FAILED;
    char* const caller_data = file->op_data;
    const int16_t r = key_type == 'S' ? rec_search(file, index, key, 0, nullptr, 0) : int16_t{RF_BAD_KEY_TYPE};
    int16_t result = by_mode(file, index, r, mode);
    file->op_data = caller_data;
    file->current_record = (result == RF_OK || result == RF_FOUND_GREATER || result == RF_FOUND_LESSER)
                               ? file->op_record : -1;
    const int16_t ended = op_end_read(file);
    if (ended != RF_OK) result = ended;
    return result;
}
