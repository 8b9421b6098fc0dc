// Key locks in shared access: the lock table in index 17, its entries' owners, and the removal of
// entries whose owner has gone away (layout in engine/lock.h).
#include <cstring>

#include "engine/ix.h"
#include "engine/le.h"
#include "engine/lock.h"
#include "engine/op.h"
#include "engine/search.h"

namespace {

// The handle's operation members, which a lock-table step must leave as the caller had them.
struct SavedOperation {
    int16_t index;
    char* key;
    int32_t record;
    char* data;
    int16_t data_size;
    int16_t piece;
    int16_t data_length;
    char found_key[RF_FOUND_KEY_SIZE];
};

void save_operation(const RecordFile* file, SavedOperation* s) {
    s->index = file->op_index;
    s->key = file->op_key;
    s->record = file->op_record;
    s->data = file->op_data;
    s->data_size = file->op_data_size;
    s->piece = file->op_piece;
    s->data_length = file->data_length;
    std::memcpy(s->found_key, file->found_key, sizeof s->found_key);
}

void restore_operation(RecordFile* file, const SavedOperation& s) {
    file->op_index = s.index;
    file->op_key = s.key;
    file->op_record = s.record;
    file->op_data = s.data;
    file->op_data_size = s.data_size;
    file->op_piece = s.piece;
    file->data_length = s.data_length;
    std::memcpy(file->found_key, s.found_key, sizeof s.found_key);
}

// The lock entry's key text: the byte `index`, then the locked entry's key text (cut to fit).
void lock_key(char (&dest)[LOCK_KEY_SIZE], int16_t index, const char* text) {
    dest[0] = static_cast<char>(index);
    const size_t n = text ? strnlen(text, LOCK_KEY_SIZE - 2) : 0;
    std::memcpy(dest + 1, text, n);
    dest[1 + n] = 0;
}

// Searches the lock entry: 0 found (its owner in *owner), 1, 2 or -1 absent, or a failure.
int16_t find_entry(RecordFile* file, char* key, int32_t record, int16_t* owner) {
    uint8_t data[LOCK_OWNER_SIZE] = {};
    const int16_t r = rec_search(file, RF_LOCK_INDEX, key, record, reinterpret_cast<char*>(data), sizeof data);
    // An entry too short to name an owner cannot belong to anyone alive.
    if (r == 0) *owner = file->data_length >= LOCK_OWNER_SIZE ? le_get16(data) : int16_t{-1};
    return r;
}

int16_t remove_entry(RecordFile* file, char* key, int32_t record) {
    file->op_index = RF_LOCK_INDEX;
    file->op_key = key;
    file->op_record = record;
    return ix_remove_key(file);
}

int16_t store_entry(RecordFile* file, char* key, int32_t record) {
    uint8_t data[LOCK_OWNER_SIZE];
    le_put16(data, file->lock_slot);
    file->op_index = RF_LOCK_INDEX;
    file->op_key = key;
    file->op_record = record;
    file->op_data = reinterpret_cast<char*>(data);
    file->op_data_size = LOCK_OWNER_SIZE;
    return ix_store(file, IX_INSERT_UNLESS_PRESENT);
}

// Inserts this handle's lock entry for (key, record). 0, or -104 when a live process owns it.
int16_t insert_entry(RecordFile* file, char* key, int32_t record) {
    if (op_begin_change(file) != RF_OK) return RF_LOCK_FAILED;
    SavedOperation saved;
    save_operation(file, &saved);
    file->internal_access = 1;

    int16_t result = store_entry(file, key, record);
    if (result == RF_NOT_FOUND) {
        int16_t owner = -1;
        const int16_t found = find_entry(file, key, record, &owner);
        if (found != 0) result = RF_KEY_LOCKED;
        else if (owner == file->lock_slot) result = RF_OK;  // the entry is ours already
        else if (slot_alive(file, owner)) result = RF_KEY_LOCKED;
        else {
            result = remove_entry(file, key, record);
            if (result == RF_OK) result = store_entry(file, key, record);
        }
    }

    restore_operation(file, saved);
    file->internal_access = 0;
    const int16_t ended = op_end_change(file);
    return ended != RF_OK ? ended : result;
}

// The lock entry of (index, text, record): -105 ours, -104 a live process's, -106 none (a dead
// owner's entry removed), or a failure. `remove_own` also takes away an entry of ours (0 then).
int16_t probe_entry(RecordFile* file, int16_t index, const char* text, int32_t record, bool remove_own) {
    if (op_begin_change(file) != RF_OK) return RF_LOCK_FAILED;
    SavedOperation saved;
    save_operation(file, &saved);
    const uint16_t internal = file->internal_access;
    file->internal_access = 1;

    char key[LOCK_KEY_SIZE];
    lock_key(key, index, text);
    int16_t owner = -1;
    int16_t result = find_entry(file, key, record, &owner);
    if (result >= 1 || result == RF_NOT_FOUND) {
        result = RF_NOT_LOCKED;
    } else if (result == RF_OK) {
        if (owner == file->lock_slot) {
            result = remove_own ? remove_entry(file, key, record) : int16_t{RF_LOCKED_BY_SELF};
        } else if (slot_alive(file, owner)) {
            result = RF_KEY_LOCKED;
        } else {
            result = remove_entry(file, key, record);
            if (result == RF_OK) result = RF_NOT_LOCKED;
        }
    }

    restore_operation(file, saved);
    file->internal_access = internal;
    const int16_t ended = op_end_change(file);
    return ended != RF_OK ? ended : result;
}

bool on_live_entry(const RecordFile* file, int16_t index) {
    return file->cursor_index[index] == index && file->cursor_deleted[index] == 0;
}

}  // namespace

int16_t key_lock_shared(RecordFile* file, int16_t index) {
    if (file->lock_state[index] == RF_LOCK_HELD) return RF_OK;
    // An operation working on the engine's own entries holds the file lock from start to end, so
    // its letter keeps the others out without an entry in the table.
    if (file->internal_access) {
        file->lock_state[index] = RF_LOCK_HELD;
        return RF_OK;
    }
    if (!on_live_entry(file, index)) return file->status = RF_NO_CURRENT;
    if (op_begin_change(file) != RF_OK) return file->status = RF_LOCK_FAILED;

    int16_t result = RF_NO_CURRENT;
    if (ix_reread(file, index, nullptr, 0) == RF_OK) {
        char key[LOCK_KEY_SIZE];
        lock_key(key, index, file->cursor_key_text[index]);
        result = insert_entry(file, key, file->cursor_record[index]);
        if (result == RF_OK) file->lock_state[index] = RF_LOCK_HELD;
    }
    const int16_t ended = op_end_change(file);
    if (ended != RF_OK) result = ended;
    return file->status = result;
}

int16_t key_unlock_shared(RecordFile* file, int16_t index) {
    if (file->internal_access) return RF_OK;
    if (file->lock_state[index] != RF_LOCK_HELD) {
        const int16_t tested = key_lock_test_shared(file, index);
        return tested == RF_NOT_LOCKED ? int16_t{RF_OK} : tested;
    }
    if (!on_live_entry(file, index)) return file->status = RF_NO_CURRENT;
    int16_t result = probe_entry(file, index, file->cursor_key_text[index], file->cursor_record[index], true);
    // Our entry is gone from the table: nothing is locked any more.
    if (result == RF_NOT_LOCKED) result = RF_OK;
    if (result == RF_OK) file->lock_state[index] = RF_LOCK_FREE;
    return file->status = result;
}

int16_t key_lock_test_shared(RecordFile* file, int16_t index) {
    if (file->lock_state[index] == RF_LOCK_HELD) return RF_LOCKED_BY_SELF;
    if (!on_live_entry(file, index)) return RF_NO_CURRENT;
    return key_lock_probe(file, index, file->cursor_key_text[index], file->cursor_record[index]);
}

int16_t key_lock_probe(RecordFile* file, int16_t index, const char* key, int32_t record) {
    return probe_entry(file, index, key, record, false);
}

int16_t lock_purge_slot(RecordFile* file) {
    if (op_begin_change(file) != RF_OK) return RF_LOCK_FAILED;
    SavedOperation saved;
    save_operation(file, &saved);
    const uint16_t internal = file->internal_access;
    file->internal_access = 1;

    int16_t result = RF_OK;
    char key[LOCK_KEY_SIZE] = {};
    int32_t record = 0;
    // Every lock entry from the first on; after a removal the search goes on from the removed
    // entry's place, so that none is missed.
    for (;;) {
        uint8_t data[LOCK_OWNER_SIZE] = {};
        const int16_t r = rec_search(file, RF_LOCK_INDEX, key, record, reinterpret_cast<char*>(data), sizeof data);
        if (r == RF_NOT_FOUND) break;
        if (r < 0) {
            result = r;
            break;
        }
        std::memcpy(key, file->cursor_key_text[RF_LOCK_INDEX], sizeof key - 1);
        key[sizeof key - 1] = 0;
        record = file->cursor_record[RF_LOCK_INDEX];
        if (file->data_length >= LOCK_OWNER_SIZE && le_get16(data) == file->lock_slot) {
            result = remove_entry(file, key, record);
            if (result != RF_OK) break;
            continue;
        }
        if (!lock_position_after(key, &record)) break;
    }

    restore_operation(file, saved);
    file->internal_access = internal;
    const int16_t ended = op_end_change(file);
    return ended != RF_OK ? ended : result;
}
