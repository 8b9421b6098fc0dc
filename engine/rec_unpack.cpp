#include <cstring>

#include "engine/le.h"
#include "engine/rec.h"

namespace {

void clear_field(const FieldDesc& f) {
    auto* p = static_cast<uint8_t*>(f.location);
    switch (f.data_type) {
        case 'S': if (f.length > 0) p[0] = 0; break;
        case 'I': case 'H': std::memset(p, 0, 2); break;
        case 'L': std::memset(p, 0, 4); break;
        case 'F': { const float v = 0.0f; std::memcpy(p, &v, sizeof v); break; }
        case 'D': { const double v = 0.0; std::memcpy(p, &v, sizeof v); break; }
        default: break;  // a byte block keeps its contents
    }
}

}  // namespace

namespace {

// The items of the image one by one: from the check's list when it kept them all, else by walking.
struct ItemWalk {
    const uint8_t* image;
    int length;
    const FieldDesc* fields;
    int count;
    const RecItems* kept;
    int pos = REC_ITEMS;
    int at = 0;

    bool next(RecItem& item) {
        if (kept) {
            if (at >= kept->count) return false;
            item = kept->item[at++];
            return true;
        }
        return rec_next_item(image, length, fields, count, pos, item);
    }
};

}  // namespace

int16_t rec_unpack(RecordFile* file, const uint8_t* image, int length, FieldDesc* fields,
                   const RecItems* items) {
    return rec_unpack(file, image, length, fields, rec_field_count(fields), items);
}

int16_t rec_unpack(RecordFile* file, const uint8_t* image, int length, FieldDesc* fields, int count,
                   const RecItems* items) {
    // Byte blocks' stored lengths must fit their storage before anything is written.
    bool blocks = false;
    for (int k = 0; k < count; ++k) blocks = blocks || fields[k].data_type == 'B';
    const RecItems* kept = items && items->complete ? items : nullptr;
    RecItem item;
    ItemWalk check{image, length, fields, count, kept};
    while (blocks && check.next(item)) {
        const FieldDesc& f = fields[item.field];
        if (f.data_type == 'B' && item.value_length > (f.length > 0 ? f.length : 0)) return RF_RECORD_TOO_LONG;
    }

    for (int k = 0; k < count; ++k) clear_field(fields[k]);
    file->record_tag = static_cast<char>(image[REC_TAG]);
    ItemWalk walk{image, length, fields, count, kept};
    while (walk.next(item)) {
        FieldDesc& f = fields[item.field];
        auto* dest = static_cast<uint8_t*>(f.location);
        const uint8_t* value = image + item.value;
        switch (f.data_type) {
            case 'S': {
                // Exactly `length` bytes: the string, zero padding, and always a zero last, so a
                // stored string longer than the storage is cut. A field of length 0 gets nothing.
                if (f.length <= 0) break;
                const int room = f.length;
                const int copy = item.value_length < room ? item.value_length : room;
                std::memcpy(dest, value, static_cast<size_t>(copy));
                std::memset(dest + copy, 0, static_cast<size_t>(room - copy));
                dest[room - 1] = 0;
                break;
            }
            case 'B':
                f.length = static_cast<int16_t>(item.value_length);
                std::memcpy(dest, value, static_cast<size_t>(item.value_length));
                break;
            case 'I': case 'H': le_put16(dest, le_get16(value)); break;
            case 'L': le_put32(dest, le_get32(value)); break;
            case 'F': std::memcpy(dest, value, 4); break;
            case 'D': std::memcpy(dest, value, 8); break;
            default: break;
        }
    }
    return RF_OK;
}
