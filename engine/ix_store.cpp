// Storing entries: the store modes, cutting data into pieces, and the store variants the record
// layer calls.
#include <cstring>

#include "engine/context.h"
#include "engine/ix.h"
#include "engine/ix_node.h"
#include "engine/ix_tree.h"
#include "engine/op.h"
#include "engine/search.h"

namespace {

// Turns one key, record number and block of data into entries of the tree. ix_store checks the
// arguments, cuts the data into pieces and passes them in order to insert_piece, which searches
// for the place, applies the store mode and hands a finished entry to ix_insert_entry. The unique,
// replace and update variants first look at what is there and then end in ix_store. The op_ fields
// of the file serve both as arguments and as working storage, so callers' values are saved before
// a search or store and put back afterwards. Changes nest: a variant opens one, and ix_store opens
// another inside it.
constexpr int PIECE_STEP_BACK_MAX = 8;  // up to this last piece number, step back instead of searching

// Inserts one piece (op_key = prefixed key, op_record, op_piece, op_data, op_data_size).
int16_t insert_piece(RecordFile* file, int16_t mode, const uint8_t* key, int key_size) {
    const int16_t i = file->op_index;
    const int32_t record = file->op_record;
    const uint8_t piece = static_cast<uint8_t>(file->op_piece);
    const char* data = file->op_data;
    const int16_t data_size = file->op_data_size;

    IxPosition at{};
    const int16_t r = ix_search_at(file, &at, key_size + 6 + data_size);  // the entry below, length byte too
    if (r < RF_NOT_FOUND) return RF_TREE_DAMAGED;
    // The search may have gone on into a later leaf; the entry goes where the descent ended.
    bool work_holds_leaf = r >= 0 && file->cursor_block[i] == at.block;

    if ((piece & PIECE_NUMBER_MASK) == 0) {
        const bool equal = r == 0;
        if (mode == IX_REPLACE || mode == IX_REPLACE_LOCKED) {
            if (!equal) return RF_NOT_FOUND;
            const int16_t g = ix_remove_group(file);
            if (g < 0) return RF_IO_ERROR;
            if (g == 1) work_holds_leaf = false;
            at.offset = 0;  // the leaf's entries moved
        } else if (mode == IX_INSERT_UNLESS_PRESENT && equal) {
            return RF_NOT_FOUND;
        }
    }
    if (!work_holds_leaf) {
        const int16_t l = ix_load(file, at.block, 0, engine().work);
        if (l != 0) return l;
    }

    uint8_t entry[MAX_ENTRY_LENGTH + 1];
    const int body = key_size + 5 + data_size;  // prefixed key and zero, record, piece, data
    entry[0] = static_cast<uint8_t>(body);
    std::memcpy(entry + 1, key, static_cast<size_t>(key_size));
    le_put32(entry + 1 + key_size, record);
    entry[5 + key_size] = piece;
    if (data_size > 0) std::memcpy(entry + 6 + key_size, data, static_cast<size_t>(data_size));

    const int16_t s = ix_insert_entry(file, entry, at);
    file->cursor_deleted[i] = 0;
    return s;
}

size_t key_text_length(const char* text) {
    if (!text) return 0;
    // Stops one past the limit, so an overlong text is recognised after MAX_KEY_TEXT + 1 bytes
    // without reading on to its end. A null key counts as empty.
    size_t k = 0;
    while (k <= MAX_KEY_TEXT && text[k] != 0) ++k;
    return k;
}

}  // namespace

namespace {

bool store_args_ok(const RecordFile* file, int16_t mode) {
    const bool mode_ok = mode == IX_REPLACE || mode == IX_INSERT || mode == IX_INSERT_UNLESS_PRESENT ||
                         mode == IX_REPLACE_LOCKED;
    return mode_ok && ix_index_ok(file->op_index) && key_text_length(file->op_key) <= MAX_KEY_TEXT &&
           file->op_data_size >= 0 && file->op_data_size <= MAX_DATA_LENGTH &&
           (file->op_data_size == 0 || file->op_data) && !ix_buffer_wraps(file->op_data, file->op_data_size);
}

// Stores `size` bytes of `data` under the prefixed key as a group of pieces (one empty piece for
// no data): 0 or the first piece's failure; *pieces says how many were stored.
int16_t store_pieces(RecordFile* file, int16_t mode, uint8_t* key, int key_size, int32_t record, const char* data,
                     int size, int* pieces) {
    *pieces = 0;
    if (size == 0) {
        file->op_key = reinterpret_cast<char*>(key);
        file->op_record = record;
        file->op_piece = LAST_PIECE;
        file->op_data_size = 0;
        *pieces = 1;
        return insert_piece(file, mode, key, key_size);
    }
    const int room = PIECE_ROOM_BASE - (key_size - 1);
    for (int remaining = size; remaining > 0;) {
        const int length = remaining > room ? room : remaining;
        file->op_key = reinterpret_cast<char*>(key);
        file->op_record = record;
        file->op_piece = static_cast<int16_t>(*pieces | (remaining <= room ? LAST_PIECE : 0));
        file->op_data = const_cast<char*>(data);
        file->op_data_size = static_cast<int16_t>(length);
        const int16_t result = insert_piece(file, mode, key, key_size);
        if (result != 0) return result;
        ++*pieces;
        data += length;
        remaining -= length;
    }
    return RF_OK;
}

// Back to the first of `pieces` pieces, so that the cursor designates the stored group.
void back_to_first_piece(RecordFile* file, uint8_t* key, int32_t record, int pieces) {
    const int16_t i = file->op_index;
    if (pieces - 1 <= PIECE_STEP_BACK_MAX) {
        file->op_piece = file->cursor_piece[i];
        for (int step = 0; step < pieces && (file->op_piece & PIECE_NUMBER_MASK) != 0; ++step)
            if (ix_prev(file) != 0) break;
    } else {
        file->op_key = reinterpret_cast<char*>(key);
        file->op_record = record;
        file->op_piece = 0;
        ix_search(file);
    }
}

}  // namespace

int16_t ix_store(RecordFile* file, int16_t mode) {
    if (!rf_is_open(file)) return RF_NOT_OPEN;
    if (op_begin_change(file) != 0) return file->status = RF_LOCK_FAILED;
    const int16_t i = file->op_index;
    if (!store_args_ok(file, mode)) {
        const int16_t e = op_end_change(file);
        return file->status = e != 0 ? e : int16_t{RF_BAD_ARGUMENT};
    }
    if (mode != IX_REPLACE_LOCKED) key_release(file, i);
    file->detail_status = 0;

    char* caller_key = file->op_key;
    char* caller_data = file->op_data;
    const int16_t caller_size = file->op_data_size;
    const int32_t record = file->op_record;
    uint8_t key[PREFIXED_KEY_SIZE];
    const int key_size = prefixed_key(key, i, caller_key);
    int pieces = 0;
    int16_t result = store_pieces(file, mode, key, key_size, record, caller_data, caller_size, &pieces);
    if (result == 0 && pieces > 1) back_to_first_piece(file, key, record, pieces);

    file->op_key = caller_key;
    file->op_data = caller_data;
    file->op_data_size = caller_size;
    file->op_record = record;
    file->detail_status = result;

    // A store that ran out of room takes back the pieces it did store.
    if (result == RF_SHORT_WRITE) {
        const int16_t r = ix_remove_key(file);
        if (r != 0 && r != RF_NOT_FOUND) result = r;
        file->op_key = caller_key;
        file->op_record = record;
    }
    const int16_t e = op_end_change(file);
    if (e != 0 && result != RF_IO_ERROR) result = e;
    return file->status = result;
}

int16_t ix_insert_unique(RecordFile* file) {
    if (!rf_is_open(file)) return RF_NOT_OPEN;
    if (op_begin_change(file) != 0) return file->status = RF_LOCK_FAILED;
    const int16_t index = file->op_index;
    char* key = file->op_key;
    const int32_t record = file->op_record;
    const int16_t size = file->op_data_size;
    // Record 0 makes the search stop at the first entry with this text: with Dune/1 present it
    // returns 1, and the store is refused whatever record number the caller gave. The look and the
    // store share one open change.
    file->op_record = 0;
    file->op_data_size = 0;
    const int16_t r = rec_search(file, index, key, 0, nullptr, 0);
    file->op_index = index;
    file->op_key = key;
    file->op_record = record;
    file->op_data_size = size;
    const int16_t result = r == 0 || r == 1 ? int16_t{RF_NOT_FOUND} : ix_store(file, IX_INSERT);
    const int16_t e = op_end_change(file);
    return file->status = e != 0 ? e : result;
}

namespace {

// Shared access: the exact entry is found and replaced under its key lock, so that an entry
// another process has locked is left alone (-104).
int16_t replace_locked(RecordFile* file) {
    const int16_t i = file->op_index;
    char* caller_key = file->op_key;
    char* data = file->op_data;
    const int16_t size = file->op_data_size;
    const int16_t found = rec_search(file, i, caller_key, file->op_record, nullptr, 0);
    file->op_key = caller_key;
    file->op_data = data;
    file->op_data_size = size;
    // Results 1 and 2 are neighbouring entries, not the one wanted, so they too become
    // RF_NOT_FOUND; real errors pass through unchanged.
    if (found != 0) return found < RF_NOT_FOUND ? found : int16_t{RF_NOT_FOUND};
    // A lock this handle held already stays; one taken here goes again afterwards.
    const bool held = file->lock_state[i] == RF_LOCK_HELD;
    int16_t result = key_lock(file, i);
    // The lock has to come first: under shared access ix_update_current refuses with
    // RF_RECORD_LOCKED unless lock_state says it is held.
    if (result == RF_OK) result = ix_update_current(file);
    if (!held && file->lock_state[i] == RF_LOCK_HELD) {
        const int16_t unlocked = file->internal_access ? int16_t{RF_OK} : key_unlock(file, i);
        file->lock_state[i] = RF_LOCK_FREE;
        if (result == RF_OK) result = unlocked;
    }
    file->op_key = caller_key;
    file->op_data = data;
    file->op_data_size = size;
    return result;
}

}  // namespace

int16_t ix_replace(RecordFile* file) {
    if (!rf_is_open(file)) return RF_NOT_OPEN;
    if (op_begin_change(file) != 0) return file->status = RF_LOCK_FAILED;
    int16_t result = file->access_mode == RF_ACCESS_SHARED ? replace_locked(file) : ix_store(file, IX_REPLACE);
    const int16_t e = op_end_change(file);
    if (e != 0) result = e;
    return file->status = result;
}

int16_t ix_update_current(RecordFile* file) {
    if (!rf_is_open(file)) return RF_NOT_OPEN;
    const int16_t i = file->op_index;
    if (!ix_index_ok(i)) return file->status = RF_BAD_ARGUMENT;
    if (op_begin_change(file) != 0) return file->status = RF_LOCK_FAILED;

    int16_t result;
    char* caller_key = file->op_key;
    char* data = file->op_data;
    const int16_t size = file->op_data_size;
    // The cursor designates no entry of its own index when it has stepped off either end or a
    // search ran on into a later index.
    if (file->cursor_index[i] != i) {
        result = RF_NOT_FOUND;
    } else {
        // Shared access trusts only the cursor's key text and record number, and those only under
        // the key lock.
        const bool shared = file->access_mode == RF_ACCESS_SHARED;
        result = shared ? (file->lock_state[i] == RF_LOCK_HELD ? int16_t{RF_OK} : int16_t{RF_RECORD_LOCKED})
                        : ix_current(file);
        if (result == 0) {
            char key[RF_CURSOR_KEY_SIZE];
            // The key is copied out because storing moves this cursor and rewrites
            // cursor_key_text[i] while op_key is still in use.
            std::memcpy(key, file->cursor_key_text[i], sizeof key);
            key[RF_CURSOR_KEY_SIZE - 1] = 0;
            file->op_key = key;
            file->op_record = file->cursor_record[i];
            file->op_data = data;
            file->op_data_size = size;
            const uint16_t internal = file->internal_access;
            file->internal_access = 1;
            result = ix_store(file, IX_REPLACE_LOCKED);
            // Restored to its former value, not to 0, as the caller may already be running with it
            // set.
            file->internal_access = internal;
        }
    }
    file->op_key = caller_key;
    file->op_data = data;
    file->op_data_size = size;
    const int16_t e = op_end_change(file);
    if (e != 0) result = e;
    return file->status = result;
}
