/*
 * Turns the fields a dictionary describes into one contiguous byte image, and checks and walks
 * such images. An image holds a signature, a tag and a checksum, then items of a two-byte field
 * number and a value, then an end marker. Packing writes the checksum last. Stepping through items
 * reports a broken image and a finished one alike, so the full check must come first where the
 * bytes may be damaged.
 */
#include <cstring>

#include "engine/le.h"
#include "engine/rec.h"

namespace {

// Bytes of a fixed-size value, 0 for 'S' and 'B'.
int fixed_size(char data_type) {
    switch (data_type) {
        case 'I': case 'H': return 2;
        case 'L': case 'F': return 4;
        case 'D': return 8;
        default: return 0;
    }
}

bool is_empty(const FieldDesc& f) {
    const auto* p = static_cast<const uint8_t*>(f.location);
    switch (f.data_type) {
        case 'S': return p[0] == 0;
        case 'B': return f.length <= 0;
        case 'I': case 'H': return le_get16(p) == 0;
        case 'L': return le_get32(p) == 0;
        // Compared as a number, so -0.0 counts as empty and a NaN does not.
        case 'F': { float v; std::memcpy(&v, p, sizeof v); return v == 0.0f; }
        case 'D': { double v; std::memcpy(&v, p, sizeof v); return v == 0.0; }
        default: return true;
    }
}

// The field's value as stored: its bytes and their count (an 'S' value with its zero).
const uint8_t* value_of(const FieldDesc& f, int& bytes) {
    const auto* p = static_cast<const uint8_t*>(f.location);
    if (f.data_type == 'S') bytes = static_cast<int>(strnlen(static_cast<const char*>(f.location),
                                                             RF_MAX_FIELD_LENGTH)) + 1;
    else if (f.data_type == 'B') bytes = f.length > 0 ? f.length : 0;
    else bytes = fixed_size(f.data_type);
    return p;
}

// Reads the item at `pos`: 1 an item, 0 the end marker, -1 the walk leaves the image.
int read_item(const uint8_t* image, int length, const FieldDesc* fields, int count, int pos, RecItem& item,
              int& next) {
    if (pos + 2 > length) return -1;
    const auto number = static_cast<uint16_t>(le_get16(image + pos));
    if (number == REC_END) {
        next = pos + 2;
        return 0;
    }
    // The number is unsigned, so this one test also keeps out values that would be negative
    // indexes into `fields`.
    if (number >= count) return -1;
    const FieldDesc& f = fields[number];
    item.field = static_cast<int16_t>(number);
    // The key begins before a byte block's length word, the value after it. A 'B' item of 5 bytes
    // at 10 gets key 12, value 14, value_length 5, key_extent 7 and next 19.
    item.key = pos + 2;
    int at = pos + 2;
    int bytes;
    if (f.data_type == 'S') {
        const void* zero = std::memchr(image + at, 0, static_cast<size_t>(length - at));
        if (zero == nullptr) return -1;
        bytes = static_cast<int>(static_cast<const uint8_t*>(zero) - (image + at)) + 1;
    } else if (f.data_type == 'B') {
        if (at + 2 > length) return -1;
        bytes = le_get16(image + at);
        at += 2;
        // A negative length would pass the bounds test below and move the walk backwards.
        if (bytes < 0) return -1;
    } else {
        bytes = fixed_size(f.data_type);
    }
    if (at + bytes > length) return -1;
    item.value = at;
    item.value_length = bytes;
    item.key_extent = at + bytes - item.key;
    next = at + bytes;
    return 1;
}

}  // namespace

// Bytes count as signed and the last one is doubled too: 1 then 3 gives 2, then (2 + 3) * 2 = 10.
int16_t rec_checksum(const uint8_t* image, int length) {
    // Each step adds a byte and doubles the sum in 16 bits, so a byte 16 or more steps before the
    // end has been doubled out of the sum entirely: only the last 16 bytes decide it.
    constexpr int BYTES_THAT_COUNT = 16;
    int from = length - BYTES_THAT_COUNT;
    if (from < REC_TAG) from = REC_TAG;
    uint16_t sum = 0;
    for (int i = from; i < length; ++i)
        sum = static_cast<uint16_t>((sum + static_cast<int8_t>(image[i])) << 1);
    return static_cast<int16_t>(sum);
}

// Returns the image's length, or -1 when it does not fit, with `buffer` then possibly part
// written.
int rec_pack(uint8_t* buffer, int size, const FieldDesc* fields, char tag) {
    if (size < REC_MIN_IMAGE) return -1;
    le_put16(buffer + REC_SIGNATURE, rec_dict_facts(fields).signature);
    buffer[REC_TAG] = static_cast<uint8_t>(tag);
    int pos = REC_ITEMS;
    for (int i = 0; fields[i].data_type != 'E'; ++i) {
        const FieldDesc& f = fields[i];
        // Unpacking clears strings and numbers first, so an omitted one comes back empty. Keyed
        // fields are stored even when empty, because changing keys counts on finding their items.
        if (!rec_keyed(f) && is_empty(f)) continue;
        int bytes;
        const uint8_t* value = value_of(f, bytes);
        const int item = 2 + (f.data_type == 'B' ? 2 : 0) + bytes;
        // Room for the end marker is kept at every item, so writing it after the loop needs no
        // test. The string "abc" takes 2 + 4 bytes.
        if (pos + item + REC_END_SIZE > size) return -1;
        le_put16(buffer + pos, static_cast<int16_t>(i));
        pos += 2;
        if (f.data_type == 'B') {
            le_put16(buffer + pos, static_cast<int16_t>(bytes));
            pos += 2;
        }
        if (f.data_type == 'I' || f.data_type == 'H') le_put16(buffer + pos, le_get16(value));
        else if (f.data_type == 'L') le_put32(buffer + pos, le_get32(value));
        else std::memcpy(buffer + pos, value, static_cast<size_t>(bytes));
        // A string with no zero within RF_MAX_FIELD_LENGTH bytes is measured one byte past that
        // limit; this cuts it there and keeps the item terminated.
        if (f.data_type == 'S') buffer[pos + bytes - 1] = 0;
        pos += bytes;
    }
    le_put16(buffer + pos, static_cast<int16_t>(REC_END));
    pos += REC_END_SIZE;
    le_put16(buffer + REC_CHECKSUM, rec_checksum(buffer, pos));
    return pos;
}

bool rec_next_item(const uint8_t* image, int length, const FieldDesc* fields, int& pos, RecItem& item) {
    return rec_next_item(image, length, fields, rec_dict_facts(fields).count, pos, item);
}

bool rec_next_item(const uint8_t* image, int length, const FieldDesc* fields, int count, int& pos,
                   RecItem& item) {
    // `pos` moves only when an item was read, so it stays put at the end marker or at damage.
    int next = pos;
    if (read_item(image, length, fields, count, pos, item, next) != 1) return false;
    pos = next;
    return true;
}

int16_t rec_check_image(const uint8_t* image, int length, const FieldDesc* fields, RecItems* items) {
    return rec_check_image(image, length, fields, rec_dict_facts(fields), items);
}

int16_t rec_check_image(const uint8_t* image, int length, const FieldDesc* fields, const RecDictFacts& dict,
                        RecItems* items) {
    // Reset before any return, so after a failure the list is never taken as complete.
    if (items) {
        items->count = 0;
        items->complete = false;
    }
    // Tested before the checksum, so an image packed with another dictionary is reported as a
    // mismatch and not as damage.
    if (length >= 2 && le_get16(image + REC_SIGNATURE) != dict.signature) return RF_DICT_MISMATCH;
    if (length < REC_MIN_IMAGE) return RF_BAD_CHECKSUM;
    if (le_get16(image + REC_CHECKSUM) != rec_checksum(image, length)) return RF_BAD_CHECKSUM;
    const int count = dict.count;
    int pos = REC_ITEMS;
    RecItem item;
    int met = 0;
    for (;; ++met) {
        int next = pos;
        const int r = read_item(image, length, fields, count, pos, item, next);
        if (r < 0) return RF_BAD_CHECKSUM;
        if (r == 0) {
            // Bytes left over after the end marker count as damage.
            if (next != length) return RF_BAD_CHECKSUM;
            // With more than REC_ITEMS_KEPT items the list holds just the first ones, and
            // unpacking walks the image instead.
            if (items) items->complete = met <= REC_ITEMS_KEPT;
            return RF_OK;
        }
        if (items && met < REC_ITEMS_KEPT) items->item[items->count++] = item;
        pos = next;
    }
}

// Returns the key's length without its zero. "hello" in a field of length 4 has its limit cut from
// 5 to 3, giving "hel", as unpacking would.
int rec_item_key(const uint8_t* image, const RecItem& item, const FieldDesc& f,
                 char (&key)[REC_KEY_WORK_SIZE]) {
    int limit = item.key_extent;
    if (f.data_type == 'S') {
        limit = item.value_length - 1;
        if (f.length - 1 < limit) limit = f.length - 1;
    }
    if (limit > REC_KEY_WORK_SIZE - 1) limit = REC_KEY_WORK_SIZE - 1;
    // A string field of length 0 makes the limit -1; its key is empty.
    if (limit < 0) limit = 0;
    int n = 0;
    while (n < limit && image[item.key + n] != 0) {
        key[n] = static_cast<char>(image[item.key + n]);
        ++n;
    }
    key[n] = 0;
    return n;
}
