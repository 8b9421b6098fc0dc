// The record layer: field dictionaries, packed record images and the keys built from them, record
// numbers, and the steps that rf_add, rf_update, rf_delete, rf_find, rf_step and rf_read share.
//
// Packed record image, built in a caller's buffer, numbers little-endian:
//   0   2   signature of the dictionary that wrote it (rec_signature)
//   2   2   checksum of bytes 4 .. end (rec_checksum)
//   4   1   the handle's record_tag
//   5   ..  items in dictionary order: field number (2); for 'B' a byte count (2); the value:
//           'S' the string and its zero, 'B' count bytes, 'I'/'H' 2, 'L'/'F' 4, 'D' 8
//   end 2   0xFFFF, the end of the items; the image ends right after it
// A keyed field always has an item, so that its key can be rebuilt from the image; a field that is no
// key has one only when its value is not empty (not "", not 0, not 0.0, not a 0-byte block).
#pragma once

#include <cstdint>

#include "engine/node.h"
#include "engine/rf.h"

constexpr int REC_SIGNATURE = 0;
constexpr int REC_CHECKSUM = 2;
constexpr int REC_TAG = 4;
constexpr int REC_ITEMS = 5;
constexpr int REC_END_SIZE = 2;
constexpr uint16_t REC_END = 0xFFFF;
constexpr int REC_MIN_IMAGE = REC_ITEMS + REC_END_SIZE;
constexpr int REC_KEY_WORK_SIZE = 260;     // a key rebuilt from an image: at most 259 bytes and a zero
constexpr int MAX_SEARCH_TEXT = 254;       // longest key text a search accepts

// ---- Dictionaries.
// The first failure of the checks, entry by entry up to 'E': RF_BAD_DATA_TYPE, RF_BAD_KEY_TYPE,
// RF_BAD_DUP_RULE, RF_BAD_LENGTH (when `lengths`), RF_STRING_TOO_LONG for its storage (when
// `lengths`), RF_BAD_KEY_NUMBER.
int16_t rec_validate(const FieldDesc* fields, bool lengths);
// rec_validate for a handle that checks its callers' tables (field_checks): its failure, also set as
// the handle's status, else 0.
int16_t rec_check_fields(RecordFile* file, const FieldDesc* fields, bool lengths);
int16_t rec_signature(const FieldDesc* fields);
int rec_field_count(const FieldDesc* fields);
// What depends on a dictionary's entries alone: its field count, signature, and rec_validate
// without lengths. Remembered for the dictionary last asked about (up to REC_DICT_MEMO_FIELDS
// fields), so that reading record after record with one dictionary works it out once; any change
// to an entry (its location too) is a new dictionary.
constexpr int REC_DICT_MEMO_FIELDS = 32;
struct RecDictFacts {
    int count;
    int16_t signature;
    int16_t valid;
};
struct RecDictMemo {
    RecDictFacts facts;
    int16_t entries;  // entries remembered, the 'E' one included; 0 = none
    FieldDesc fields[REC_DICT_MEMO_FIELDS + 1];
};
RecDictFacts rec_dict_facts(const FieldDesc* fields);
// rec_check_fields without lengths, for facts already asked: `facts.valid` for a handle that checks
// its callers' tables (also set as its status), else 0.
int16_t rec_check_facts(RecordFile* file, const RecDictFacts& facts);
inline bool rec_keyed(const FieldDesc& f) { return f.key_type != 'N'; }

// ---- Images.
// Packs the caller's values; the image's length, or -1 when it would not fit in `size` bytes.
int rec_pack(uint8_t* buffer, int size, const FieldDesc* fields, char tag);
int16_t rec_checksum(const uint8_t* image, int length);

struct RecItem {
    int16_t field;      // field number, below the dictionary's count
    int value;          // offset of the value; for 'B' of the bytes after the count
    int value_length;   // bytes of the value; 'S' counts its zero
    int key;            // offset where the field's key text starts ('B': at the count)
    int key_extent;     // bytes the key text may use from `key` on
};

// Walks the items of an image already checked by rec_check_image: true and the item at `pos`
// (advancing it), false at the end marker.
bool rec_next_item(const uint8_t* image, int length, const FieldDesc* fields, int& pos, RecItem& item);
// The same with the dictionary's field count (rec_field_count) counted once by the caller.
bool rec_next_item(const uint8_t* image, int length, const FieldDesc* fields, int count, int& pos,
                   RecItem& item);
// The items of an image as its check found them, so that unpacking need not walk it again.
constexpr int REC_ITEMS_KEPT = 64;
struct RecItems {
    int count;       // items kept
    bool complete;   // every item of the image is among them
    RecItem item[REC_ITEMS_KEPT];
};

// 0 when the image carries the dictionary's signature (else RF_DICT_MISMATCH), its checksum matches
// (else RF_BAD_CHECKSUM) and
// its whole item walk stays inside it: known field numbers, 'S' zeros and 'B' counts in bounds, the
// end marker as its last two bytes (else RF_BAD_CHECKSUM). With `items`, the items met are kept there.
int16_t rec_check_image(const uint8_t* image, int length, const FieldDesc* fields, RecItems* items = nullptr);
// The same with the dictionary's facts asked once by the caller for the whole operation.
int16_t rec_check_image(const uint8_t* image, int length, const FieldDesc* fields, const RecDictFacts& dict,
                        RecItems* items);
// The key text of an item, cut to the field's length - 1 for 'S' and to the work area: its length.
int rec_item_key(const uint8_t* image, const RecItem& item, const FieldDesc& f,
                 char (&key)[REC_KEY_WORK_SIZE]);
// Copies a checked image into the caller's fields and sets record_tag. RF_RECORD_TOO_LONG when a stored 'B' value is
// longer than its storage; nothing is written then.
// With `items` from the image's check (all of them kept), the image is not walked again.
int16_t rec_unpack(RecordFile* file, const uint8_t* image, int length, FieldDesc* fields,
                   const RecItems* items = nullptr);
// The same with the dictionary's field count (rec_field_count) counted once by the caller.
int16_t rec_unpack(RecordFile* file, const uint8_t* image, int length, FieldDesc* fields, int count,
                   const RecItems* items);

// ---- Keys of one record.
int16_t rec_insert_keys(RecordFile* file, const uint8_t* image, int length, const FieldDesc* fields,
                        int32_t record);
// Checks the image (RF_DICT_MISMATCH, RF_BAD_CHECKSUM), then calls `visit` with each keyed field and its key text, in field
// order, until one returns anything but 0; that is the result.
using RecKeyVisit = int16_t (*)(RecordFile* file, const FieldDesc& field, char* key, int32_t record);
int16_t rec_for_each_key(RecordFile* file, const uint8_t* image, int length, const FieldDesc* fields,
                         int32_t record, RecKeyVisit visit);
// Checks the image first (RF_DICT_MISMATCH, RF_BAD_CHECKSUM); a key already absent counts as removed.
int16_t rec_remove_keys(RecordFile* file, const uint8_t* image, int length, const FieldDesc* fields,
                        int32_t record);
// Replaces the keys of `old_image` whose values differ in `new_image` (same dictionary); a failure
// leaves the keys changed so far for the change's undo (engine/undo.h).
int16_t rec_change_keys(RecordFile* file, const uint8_t* old_image, int old_length,
                        const uint8_t* new_image, int new_length, const FieldDesc* fields, int32_t record);

// ---- Record numbers and the entries under a cursor.
// A freed number from index 18 (smallest first), else the header's next_record.
int16_t rec_take_number(RecordFile* file, int32_t& number);
int16_t rec_free_number(RecordFile* file, int32_t number);
// Removes the entry (with its data group) under index `index`'s cursor; RF_NOT_FOUND when none is there.
int16_t rec_remove_at_cursor(RecordFile* file, int16_t index);
// Stores `length` bytes of data under index `index`, empty key, `record` (insert unless present).
int16_t rec_store_data(RecordFile* file, int16_t index, int32_t record, const uint8_t* data, int length);

// ---- The frame of a change to the current record (rf_update, rf_delete; rf_add ends the same way).
// Begins the change: RF_NO_CURRENT with no current record, the begin step's failure as
// RF_LOCK_FAILED, the lock check's failure with the change already ended; 0 with the change begun.
int16_t rec_begin_current_change(RecordFile* file);
// Reads the current record's stored image into the work buffer and gives its length; RF_NO_DATA
// when its data entry is missing, RF_RECORD_TOO_LONG when it is larger than the buffer. Leaves
// internal_access at 1 (the operation's own work on index 19).
int16_t rec_read_current_image(RecordFile* file, int& length);
// Ends the change begun: internal_access back to 0, and the end step's failure, else `result`, as
// the handle's status and the result.
int16_t rec_end_change(RecordFile* file, int16_t result);
// Aims the next index operation: index, key text, record number and its data (none by default).
void rec_target(RecordFile* file, int16_t index, char* key, int32_t record, uint8_t* data = nullptr,
                int length = 0);

// ---- Record locks (shared access; nothing to do in exclusive access, where they give 0).
// Before a change of the current record: RF_NO_CURRENT when its data entry is gone, RF_RECORD_LOCKED when another
// process holds its lock, else 0.
int16_t rec_lock_check(RecordFile* file);
// Gives up the lock of locked_record when the current record is another one: 0 or the failure.
int16_t rec_lock_release_moved(RecordFile* file);
// Before the keys of a record are removed: RF_KEY_LOCKED when another process holds the key lock of
// any of them, so that a removal never stops halfway; the image's check failure (RF_DICT_MISMATCH,
// RF_BAD_CHECKSUM); else 0.
int16_t rec_keys_lock_check(RecordFile* file, const uint8_t* image, int length, const FieldDesc* fields,
                            int32_t record);

// ---- Steps of one index (rf_step's four directions without touching current_record).
int16_t rec_step_next(RecordFile* file, int16_t index);
int16_t rec_step_prev(RecordFile* file, int16_t index);
int16_t rec_step_first(RecordFile* file, int16_t index);
int16_t rec_step_last(RecordFile* file, int16_t index);
// Leaves the outputs of a search that found nothing: op_record 0, empty found_key, data_length 0,
// status RF_NOT_FOUND.
void rec_clear_found(RecordFile* file);
