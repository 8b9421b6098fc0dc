// The record counts stored beside the file header (engine/hdr.h): encoding, checking what is read
// back, and keeping the handle's counts exact as entries go into and out of the tree.
#include <cstring>

#include "engine/hdr.h"
#include "engine/ix_node.h"
#include "engine/checksum.h"
#include "engine/le.h"

namespace {

uint32_t area_checksum(const uint8_t* area) {
    const uint32_t sum = checksum32(area + HDR_COUNTS_STAMP, 4, HDR_COUNTS_SEED);
    return checksum32(area + HDR_COUNTS_FIRST, HDR_COUNTS_SIZE - HDR_COUNTS_FIRST, sum);
}

}  // namespace

void hdr_counts_encode(const RecordFile* file, bool known, uint8_t* area) {
    // Shared access leaves them unknown: another process's changes are not counted here.
    known = known && file->access_mode != RF_ACCESS_SHARED;
    le_put32(area + HDR_COUNTS_STAMP, file->change_counter);
    for (int i = 0; i < HDR_COUNTED_INDEXES; ++i)
        le_put32(area + HDR_COUNTS_FIRST + 4 * i, known ? file->index_count[i + 1] : -1);
    le_put32(area + HDR_COUNTS_CHECKSUM, static_cast<int32_t>(area_checksum(area)));
}

void hdr_counts_decode(RecordFile* file, const uint8_t* area) {
    hdr_counts_forget(file);
    if (le_get32(area + HDR_COUNTS_STAMP) != file->change_counter ||
        static_cast<uint32_t>(le_get32(area + HDR_COUNTS_CHECKSUM)) != area_checksum(area))
        return;
    const int64_t most = static_cast<int64_t>(file->block_extent) * HDR_MAX_RECORDS_PER_BLOCK;
    for (int i = 0; i < HDR_COUNTED_INDEXES; ++i) {
        const int32_t n = le_get32(area + HDR_COUNTS_FIRST + 4 * i);
        if (n >= 0 && n <= most) file->index_count[i + 1] = n;
    }
}

bool hdr_counts_sealed(const uint8_t* bytes) {
    const uint8_t* area = bytes + HDR_COUNTS;
    return le_get32(area + HDR_COUNTS_STAMP) == le_get32(bytes + HDR_CHANGE_COUNTER) &&
           static_cast<uint32_t>(le_get32(area + HDR_COUNTS_CHECKSUM)) == area_checksum(area);
}

void hdr_counts_forget(RecordFile* file) {
    for (int32_t& n : file->index_count) n = -1;
}

void hdr_counts_empty(RecordFile* file) {
    for (int32_t& n : file->index_count) n = 0;
}

void hdr_counts_note(RecordFile* file, const uint8_t* entry, int delta) {
    const int index = entry[1];
    if (index < 1 || index > HDR_COUNTED_INDEXES) return;
    const size_t k = std::strlen(reinterpret_cast<const char*>(entry + 2));
    if ((entry[7 + k] & PIECE_NUMBER_MASK) != 0) return;
    int32_t& n = file->index_count[index];
    if (n < 0) return;
    n += delta;
    if (n < 0) n = -1;  // more taken out than were counted: no longer known
}
