#include "engine/blk.h"
#include "engine/ix.h"
#include "engine/op.h"
#include "engine/rec.h"
#include "engine/search.h"

namespace {

char empty_key[1] = "";

}  // namespace

int16_t rec_remove_at_cursor(RecordFile* file, int16_t index) {
    if (file->cursor_index[index] != index || file->cursor_deleted[index]) return RF_NOT_FOUND;
    // Shared access checks and gives up the entry's key lock in the removal itself.
    if (file->access_mode != RF_ACCESS_SHARED) key_release(file, index);
    file->op_index = index;
    return ix_remove_current(file);
}

int16_t rec_take_number(RecordFile* file, int32_t& number) {
    // A free list counted empty in exclusive access (where every change to it is this handle's) is
    // not searched. A count that is wrong can only leave a freed number unused, never hand out one
    // in use: the check below stands either way.
    const bool none_free = file->access_mode != RF_ACCESS_SHARED && file->index_count[RF_FREE_INDEX] == 0;
    const int16_t found = none_free ? int16_t{RF_NOT_FOUND} : rec_search(file, RF_FREE_INDEX, "", 0, nullptr, 0);
    if (found < RF_NOT_FOUND) return found;
    // Only a damaged free list or counter names a number whose record exists; the new record would
    // take that record's keys as its own and remove them with itself on failure.
    const int32_t candidate = found >= 0 ? file->op_record : file->next_record;
    const int16_t used = rec_search(file, RF_DATA_INDEX, "", candidate, nullptr, 0);
    if (used == 0) return RF_TREE_DAMAGED;
    if (used < RF_NOT_FOUND) return used;
    if (found >= 0) {
        const int32_t freed = candidate;
        int16_t r = key_lock(file, RF_FREE_INDEX);
        if (r == RF_OK) r = rec_remove_at_cursor(file, RF_FREE_INDEX);
        // Handing out a number whose free entry is still there would give it out twice.
        if (r != RF_OK) return r;
        number = freed;
        return RF_OK;
    }
    const int16_t r = rec_alloc_number(file);
    if (r != RF_OK) return r;
    number = file->op_record;
    return RF_OK;
}

int16_t rec_store_data(RecordFile* file, int16_t index, int32_t record, const uint8_t* data, int length) {
    file->op_index = index;
    file->op_key = empty_key;
    file->op_record = record;
    file->op_data = reinterpret_cast<char*>(const_cast<uint8_t*>(data));
    file->op_data_size = static_cast<int16_t>(length);
    return ix_store(file, IX_INSERT_UNLESS_PRESENT);
}

int16_t rec_free_number(RecordFile* file, int32_t number) {
    return rec_store_data(file, RF_FREE_INDEX, number, nullptr, 0);
}
