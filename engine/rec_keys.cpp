#include <cstring>

#include "engine/ix.h"
#include "engine/rec.h"

namespace {

int16_t store_key(RecordFile* file, const FieldDesc& f, char* key, int32_t record) {
    rec_target(file, f.key_number, key, record);
    return f.dup_rule == 'D' ? ix_store(file, IX_INSERT_UNLESS_PRESENT) : ix_insert_unique(file);
}

// A key that is already gone counts as removed.
int16_t drop_key(RecordFile* file, const FieldDesc& f, char* key, int32_t record) {
    rec_target(file, f.key_number, key, record);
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

// One keyed field whose key an update changes: the field, its key in the old image and in the new
// one (`in_new` false when the new image has no item of the field, so no new key).
struct ChangedKey {
    const FieldDesc* field;
    char old_key[REC_KEY_WORK_SIZE];
    char new_key[REC_KEY_WORK_SIZE];
    bool in_new;
};

// Steps `pos` through the old image's items that start before `stop` to the next keyed one whose key
// is not the same in the new image; false when there is none.
bool next_changed_key(const uint8_t* old_image, int old_length, const uint8_t* new_image, int new_length,
                      const FieldDesc* fields, int& pos, int stop, ChangedKey& change) {
    RecItem old_item, new_item;
    while (pos < stop && rec_next_item(old_image, old_length, fields, pos, old_item)) {
        const FieldDesc& f = fields[old_item.field];
        if (!rec_keyed(f)) continue;
        rec_item_key(old_image, old_item, f, change.old_key);
        change.field = &f;
        change.in_new = find_item(new_image, new_length, fields, old_item.field, new_item);
        if (!change.in_new) return true;
        rec_item_key(new_image, new_item, f, change.new_key);
        if (std::strcmp(change.old_key, change.new_key) != 0) return true;
    }
    return false;
}

// Calls `visit` with the key of every keyed item of a checked image; stops at the first failure.
int16_t walk_keys(RecordFile* file, const uint8_t* image, int length, const FieldDesc* fields, int32_t record,
                  RecKeyVisit visit) {
    int pos = REC_ITEMS;
    RecItem item;
    char key[REC_KEY_WORK_SIZE];
    const int count = rec_dict_facts(fields).count;
    while (rec_next_item(image, length, fields, count, pos, item)) {
        const FieldDesc& f = fields[item.field];
        if (!rec_keyed(f)) continue;
        rec_item_key(image, item, f, key);
        const int16_t r = visit(file, f, key, record);
        if (r != RF_OK) return r;
    }
    return RF_OK;
}

}  // namespace

int16_t rec_insert_keys(RecordFile* file, const uint8_t* image, int length, const FieldDesc* fields,
                        int32_t record) {
    return walk_keys(file, image, length, fields, record, store_key);
}

int16_t rec_for_each_key(RecordFile* file, const uint8_t* image, int length, const FieldDesc* fields,
                         int32_t record, RecKeyVisit visit) {
    const int16_t checked = rec_check_image(image, length, fields);
    if (checked != RF_OK) return checked;
    return walk_keys(file, image, length, fields, record, visit);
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
    ChangedKey change;
    while (next_changed_key(old_image, old_length, new_image, new_length, fields, pos, old_length, change)) {
        // Every keyed field has an item in an image packed with this dictionary.
        if (!change.in_new) continue;
        // A failure gives the whole change up (engine/undo.h), the keys changed so far included.
        int16_t r = drop_key(file, *change.field, change.old_key, record);
        if (r == RF_OK) r = store_key(file, *change.field, change.new_key, record);
        if (r != RF_OK) return r;
    }
    return RF_OK;
}
