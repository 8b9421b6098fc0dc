#include <cstring>

#include "engine/ix.h"
#include "engine/rec.h"

namespace {

int16_t store_key(RecordFile* file, const FieldDesc& f, char* key, int32_t record) {
    file->op_index = f.key_number;
    file->op_key = key;
    file->op_record = record;
    file->op_data = nullptr;
    file->op_data_size = 0;
    return f.dup_rule == 'D' ? ix_store(file, IX_INSERT_UNLESS_PRESENT) : ix_insert_unique(file);
}

// A key that is already gone counts as removed.
int16_t drop_key(RecordFile* file, const FieldDesc& f, char* key, int32_t record) {
    file->op_index = f.key_number;
    file->op_key = key;
    file->op_record = record;
    const int16_t r = ix_remove_key(file);
    return r == RF_NOT_FOUND ? int16_t{RF_OK} : r;
}

// The item of field `field` in a checked image; false when it has none.
bool find_item(const uint8_t* image, int length, const FieldDesc* fields, int16_t field, RecItem& item) {
    int pos = REC_ITEMS;
    while (rec_next_item(image, length, fields, pos, item))
        if (item.field == field) return true;
    return false;
}

// Puts back the old keys of the keyed items before `stop` (a position in the old image) whose value
// changed. Failures are ignored: this is the way back from a failure already being reported.
void roll_back(RecordFile* file, const uint8_t* old_image, int old_length, const uint8_t* new_image,
               int new_length, const FieldDesc* fields, int32_t record, int stop) {
    int pos = REC_ITEMS;
    RecItem old_item, new_item;
    char old_key[REC_KEY_WORK_SIZE], new_key[REC_KEY_WORK_SIZE];
    while (pos < stop && rec_next_item(old_image, old_length, fields, pos, old_item)) {
        const FieldDesc& f = fields[old_item.field];
        if (!rec_keyed(f)) continue;
        rec_item_key(old_image, old_item, f, old_key);
        if (find_item(new_image, new_length, fields, old_item.field, new_item)) {
            rec_item_key(new_image, new_item, f, new_key);
            if (std::strcmp(old_key, new_key) == 0) continue;
            drop_key(file, f, new_key, record);
        }
        store_key(file, f, old_key, record);
    }
}

}  // namespace

namespace {

// Stores the key of every keyed item; stops at the first failure unless `keep_going`.
int16_t store_keys(RecordFile* file, const uint8_t* image, int length, const FieldDesc* fields, int32_t record,
                   bool keep_going) {
    int pos = REC_ITEMS;
    RecItem item;
    char key[REC_KEY_WORK_SIZE];
    while (rec_next_item(image, length, fields, pos, item)) {
        const FieldDesc& f = fields[item.field];
        if (!rec_keyed(f)) continue;
        rec_item_key(image, item, f, key);
        const int16_t r = store_key(file, f, key, record);
        if (r != RF_OK && !keep_going) return r;
    }
    return RF_OK;
}

}  // namespace

int16_t rec_insert_keys(RecordFile* file, const uint8_t* image, int length, const FieldDesc* fields,
                        int32_t record) {
    return store_keys(file, image, length, fields, record, false);
}

void rec_restore_keys(RecordFile* file, const uint8_t* image, int length, const FieldDesc* fields,
                      int32_t record) {
    store_keys(file, image, length, fields, record, true);
}

int16_t rec_for_each_key(RecordFile* file, const uint8_t* image, int length, const FieldDesc* fields,
                         int32_t record, RecKeyVisit visit) {
    const int16_t checked = rec_check_image(image, length, fields);
    if (checked != RF_OK) return checked;
    int pos = REC_ITEMS;
    RecItem item;
    char key[REC_KEY_WORK_SIZE];
    while (rec_next_item(image, length, fields, pos, item)) {
        const FieldDesc& f = fields[item.field];
        if (!rec_keyed(f)) continue;
        rec_item_key(image, item, f, key);
        const int16_t r = visit(file, f, key, record);
        if (r != RF_OK) return r;
    }
    return RF_OK;
}

int16_t rec_remove_keys(RecordFile* file, const uint8_t* image, int length, const FieldDesc* fields,
                        int32_t record) {
    return rec_for_each_key(file, image, length, fields, record, drop_key);
}

int16_t rec_change_keys(RecordFile* file, const uint8_t* old_image, int old_length,
                        const uint8_t* new_image, int new_length, const FieldDesc* fields, int32_t record) {
    const int16_t checked = rec_check_image(old_image, old_length, fields);
    if (checked != RF_OK) return checked;
    int pos = REC_ITEMS;
    RecItem old_item, new_item;
    char old_key[REC_KEY_WORK_SIZE], new_key[REC_KEY_WORK_SIZE];
    for (;;) {
        if (!rec_next_item(old_image, old_length, fields, pos, old_item)) return RF_OK;
        const FieldDesc& f = fields[old_item.field];
        if (!rec_keyed(f)) continue;
        rec_item_key(old_image, old_item, f, old_key);
        // Every keyed field has an item in an image packed with this dictionary.
        if (!find_item(new_image, new_length, fields, old_item.field, new_item)) continue;
        rec_item_key(new_image, new_item, f, new_key);
        if (std::strcmp(old_key, new_key) == 0) continue;

        // A failed removal may still have taken effect in the cache, so the way back always includes
        // this field: its old key is stored again unless it is still there.
        int16_t r = drop_key(file, f, old_key, record);
        if (r == RF_OK) r = store_key(file, f, new_key, record);
        if (r != RF_OK) {
            roll_back(file, old_image, old_length, new_image, new_length, fields, record, pos);
            return r;
        }
    }
}
