// Collecting the data of a group's pieces, and re-reading the entry under a cursor.
#include <cstring>

#include "engine/ix.h"
#include "engine/ix_node.h"
#include "engine/op.h"
#include "engine/search.h"

namespace {

// Bytes of found_key's prefixed key and zero plus the record number: what a group's pieces share.
int group_prefix_size(const char* found_key) {
    int k = 0;
    while (k < MAX_KEY_TEXT + 1 && found_key[1 + k] != 0) ++k;
    return 1 + k + 1 + 4;
}

}  // namespace

namespace {

// What a gather moves and puts back: the cursor of the index and the handle's view of the entry.
struct GatherStart {
    int16_t slot, block, index;
    char key[RF_CURSOR_KEY_SIZE];
    int32_t record;
    uint8_t piece;
    int16_t status;
    char* op_key;
    char* op_data;
    int16_t piece_byte;
    char first[RF_FOUND_KEY_SIZE];
};

void save_start(const RecordFile* file, int16_t i, GatherStart* g) {
    g->slot = file->cursor_slot[i];
    g->block = file->cursor_block[i];
    g->index = file->cursor_index[i];
    std::memcpy(g->key, file->cursor_key_text[i], sizeof g->key);
    g->record = file->cursor_record[i];
    g->piece = file->cursor_piece[i];
    g->status = file->status;
    g->op_key = file->op_key;
    g->op_data = file->op_data;
    g->piece_byte = file->op_piece;
    std::memcpy(g->first, file->found_key, sizeof g->first);
}

void restore_start(RecordFile* file, int16_t i, const GatherStart& g) {
    file->cursor_slot[i] = g.slot;
    file->cursor_block[i] = g.block;
    file->cursor_index[i] = g.index;
    std::memcpy(file->cursor_key_text[i], g.key, sizeof g.key);
    file->cursor_record[i] = g.record;
    file->cursor_piece[i] = g.piece;
    file->cursor_deleted[i] = 0;
    std::memcpy(file->found_key, g.first, sizeof g.first);
    file->status = g.status;
    file->op_key = g.op_key;
    file->op_data = g.op_data;
    file->op_piece = g.piece_byte;
    file->op_record = g.record;
}

// Steps through the group's pieces from the first, copying what fits into `dest`: the group's
// total length, or -1 when a piece is missing (a gap).
int32_t copy_pieces(RecordFile* file, char* dest, int16_t capacity, const char* first) {
    const int prefix = group_prefix_size(first);
    int32_t total = 0;
    bool copying = true;
    char* out = dest;
    for (;;) {
        const int n = file->op_data_size;
        total += n;
        if (copying) {
            const int fits = total > capacity ? capacity - (total - n) : n;
            std::memcpy(out, file->op_data, static_cast<size_t>(fits));
            out += fits;
            copying = total <= capacity;
        }
        if (file->op_piece & LAST_PIECE) return total;
        const int number = file->op_piece & PIECE_NUMBER_MASK;
        // A piece number can only rise to its 7-bit limit, so a group has at most 128 pieces and
        // its total stays far below the 16-bit range.
        if (ix_next(file) != 0 || (file->op_piece & PIECE_NUMBER_MASK) != number + 1 ||
            group_prefix_size(file->found_key) != prefix || std::memcmp(file->found_key, first, prefix) != 0)
            return -1 - total;
    }
}

}  // namespace

int16_t ix_gather(RecordFile* file, char* dest, int16_t capacity) {
    if (file->op_data_size == 0 || capacity <= 0) {
        file->data_length = 0;
        return 0;
    }
    if (file->op_piece & LAST_PIECE) {
        // A group of one piece: its data is all in found_key, and nothing needs to move.
        const int16_t n = file->op_data_size;
        const int16_t fits = n > capacity ? capacity : n;
        std::memcpy(dest, file->op_data, static_cast<size_t>(fits));
        file->op_data_size = fits;
        file->data_length = n;
        return 0;
    }
    if (op_begin_read(file) != 0) return file->status = RF_LOCK_FAILED;
    const int16_t i = file->op_index;
    GatherStart start;
    save_start(file, i, &start);
    int32_t total = copy_pieces(file, dest, capacity, start.first);
    const bool broken = total < 0;
    if (broken) total = -1 - total;
    restore_start(file, i, start);
    file->op_data_size = static_cast<int16_t>(total > capacity ? capacity : total);
    file->data_length = static_cast<int16_t>(total);
    const int16_t e = op_end_read(file);
    if (e != 0) return file->status = e;
    if (broken) return file->status = RF_PIECE_GAP;
    return 0;
}

int16_t ix_reread(RecordFile* file, int16_t index, char* dest, int16_t capacity) {
    if (!rf_is_open(file)) return RF_NOT_OPEN;
    if (!ix_index_ok(index) || capacity < 0 || (capacity > 0 && !dest) || ix_buffer_wraps(dest, capacity))
        return file->status = RF_BAD_ARGUMENT;
    file->detail_status = 0;
    if (op_begin_read(file) != 0) return file->status = RF_LOCK_FAILED;

    int16_t result;
    file->op_index = index;
    if (file->cursor_index[index] != index || file->cursor_deleted[index]) {
        ix_clear_found(file);
        result = RF_NOT_FOUND;
    } else if (file->access_mode == RF_ACCESS_SHARED) {
        // Another process may have changed the tree since the cursor was set: its entry is found
        // again by key text and record number.
        char text[RF_CURSOR_KEY_SIZE];
        std::memcpy(text, file->cursor_key_text[index], sizeof text);
        text[sizeof text - 1] = 0;
        const int32_t record = file->cursor_record[index];
        result = rec_search(file, index, text, record, dest, capacity);
        if (result == RF_NOT_FOUND || result > 0) {
            std::memcpy(file->cursor_key_text[index], text, sizeof text);
            file->cursor_record[index] = record;
            result = RF_NO_CURRENT;
        }
    } else {
        result = ix_current(file);
        if (result == 0) {
            result = ix_gather(file, dest, capacity);
            file->op_key = file->found_key + 1;
        }
    }
    const int16_t e = op_end_read(file);
    if (e != 0) result = e;
    return file->status = result;
}
