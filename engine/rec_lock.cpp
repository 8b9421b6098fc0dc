// Record locks of shared access: the key lock on a record's data entry (index 19), taken by
// rf_lock_record and remembered in locked_record; the test that keeps rf_update and rf_delete off
// a record that another process has locked.
#include "engine/lock.h"
#include "engine/op.h"
#include "engine/rec.h"
#include "engine/search.h"

// Gives up the record lock once the current record is no longer the locked one. The remembered
// record is cleared even when the unlock fails, so a later call does not try again.
int16_t rec_lock_release_moved(RecordFile* file) {
    if (file->access_mode != RF_ACCESS_SHARED || file->locked_record == -1 || file->locked_record == file->current_record)
        return RF_OK;
    int16_t result = RF_OK;
    // The letter is on index 19's cursor, which stays on the locked record until it is released.
    if (file->lock_state[RF_DATA_INDEX] == RF_LOCK_HELD && file->cursor_record[RF_DATA_INDEX] == file->locked_record)
        result = key_unlock(file, RF_DATA_INDEX);
    file->locked_record = -1;
    return result;
}

// Passes at once for a record this file has locked itself. For another record, checking also gives
// up the lock held before.
int16_t rec_lock_check(RecordFile* file) {
    if (file->access_mode != RF_ACCESS_SHARED || file->locked_record == file->current_record) return RF_OK;
    // Must come before the search, which moves the index 19 cursor that the held lock belongs to.
    const int16_t released = rec_lock_release_moved(file);
    if (released != RF_OK && released != RF_NO_CURRENT) return released;
    const int16_t found = rec_search(file, RF_DATA_INDEX, "", file->current_record, nullptr, 0);
    if (found < RF_NOT_FOUND) return found;
    // The search ran but met no entry for this record, so there is nothing to test.
    if (found != RF_OK) return RF_NO_CURRENT;
    const int16_t test = key_lock_test(file, RF_DATA_INDEX);
    if (test == RF_KEY_LOCKED) return RF_RECORD_LOCKED;
    return test == RF_NOT_LOCKED || test == RF_LOCKED_BY_SELF ? int16_t{RF_OK} : test;
}

// Probes the lock of each key in the image and stops at the first one held by another; that status
// is returned as it is.
int16_t rec_keys_lock_check(RecordFile* file, const uint8_t* image, int length, const FieldDesc* fields,
                            int32_t record) {
    if (file->access_mode != RF_ACCESS_SHARED) return RF_OK;
    auto free_of_others = [](RecordFile* f, const FieldDesc& field, char* key, int32_t r) -> int16_t {
        const int16_t test = key_lock_probe(f, field.key_number, key, r);
        return test == RF_NOT_LOCKED || test == RF_LOCKED_BY_SELF ? int16_t{RF_OK} : test;
    };
    return rec_for_each_key(file, image, length, fields, record, free_of_others);
}

int16_t rf_lock_record(RecordFile* file) {
    if (!rf_is_open(file)) return RF_NOT_OPEN;
    if (file->read_only) return file->status = RF_BAD_ARGUMENT;
    if (file->current_record == -1) return file->status = RF_NO_CURRENT;
    if (op_begin_change(file) != RF_OK) return file->status = RF_LOCK_FAILED;

    int16_t result = RF_OK;
    // A repeated call on the same record takes no second lock and only opens and closes the
    // change.
    const bool held = file->locked_record == file->current_record && file->lock_state[RF_DATA_INDEX] == RF_LOCK_HELD;
    if (!held) {
        result = rec_lock_release_moved(file);
        if (result == RF_NO_CURRENT) result = RF_OK;
    }
    if (!held && result == RF_OK) {
        const int16_t found = rec_search(file, RF_DATA_INDEX, "", file->current_record, nullptr, 0);
        if (found < RF_NOT_FOUND) result = found;
        else if (found != RF_OK) result = RF_NO_CURRENT;
        else result = key_lock(file, RF_DATA_INDEX);
        // Remembered only after the lock is taken, so a failure leaves no record marked as locked.
        if (result == RF_OK) file->locked_record = file->current_record;
    }
    // Reached on every path once the change has begun; a failure here replaces the earlier result.
    const int16_t ended = op_end_change(file);
    if (ended != RF_OK) result = ended;
    return file->status = result;
}
