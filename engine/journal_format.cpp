// The journal's bytes (layout: engine/journal_format.h).
#include "engine/journal_format.h"

#include <cstring>

#include "engine/le.h"
#include "platform/dos/dos.h"

namespace {

// Returns a pointer into `name` itself, not a copy, so it lives only as long as that string. A
// name without a slash comes back whole, and one that ends in a slash gives an empty string.
const char* base_name(const char* name) {
    const char* slash = std::strrchr(name, '/');
    return slash == nullptr ? name : slash + 1;
}

}  // namespace

int64_t jnl_slot_offset(uint32_t frames, int region, int32_t slot) {
    // The region is widened to 64 bits before the multiplication, so the sum is done in 64 bits
    // throughout. With 16384 slots, slot 0 of region 1 lies at 2048 + 16384 * 1048 = 17172480.
    return JNL_REGIONS_START + (static_cast<int64_t>(region) * frames + slot) * JNL_FRAME_SIZE;
}

int32_t jnl_slots_in(int64_t size) {
    // The division drops a slot that is only partly there: 3596 bytes hold one whole slot and 500
    // bytes of the next, which gives 1.
    return size > JNL_REGIONS_START ? static_cast<int32_t>((size - JNL_REGIONS_START) / JNL_FRAME_SIZE) : 0;
}

void jnl_encode_header(uint8_t* sector, const char* catalogue_name, const uint8_t* id, uint32_t frames) {
    std::memset(sector, 0, JNL_SECTOR);
    std::memcpy(sector, JNL_MAGIC, JNL_MAGIC_SIZE);
    le_put16(sector + 8, static_cast<int16_t>(JNL_VERSION));
    le_put16(sector + 10, static_cast<int16_t>(JNL_FRAME_SIZE));
    le_put32(sector + 12, static_cast<int32_t>(frames));
    std::memcpy(sector + JNL_INFO_ID, id, HDR_ID_SIZE);
    const char* base = base_name(catalogue_name);
    size_t n = std::strlen(base);
    // A longer name is cut here, and jnl_read_info then refuses the journal, because it compares
    // the stored length with the full length of the name.
    if (n > JNL_NAME_MAX) n = JNL_NAME_MAX;
    le_put16(sector + JNL_INFO_NAME_LENGTH, static_cast<int16_t>(n));
    std::memcpy(sector + JNL_INFO_NAME, base, n);
    // The checksum comes last because it covers every byte before it, the zero padding included.
    le_put32(sector + JNL_HEADER_CHECKSUM, static_cast<int32_t>(checksum32(sector, JNL_HEADER_CHECKSUM, 0)));
}

uint32_t jnl_encode_frame(uint8_t* f, uint32_t generation, uint32_t sequence, int16_t block, uint16_t flags,
                          const uint8_t* data, uint32_t seed) {
    std::memset(f, 0, JNL_FRAME_HEAD);
    le_put32(f, static_cast<int32_t>(generation));
    le_put32(f + 4, static_cast<int32_t>(sequence));
    le_put16(f + 8, block);
    le_put16(f + 10, static_cast<int16_t>(flags));
    // Copies a full BLOCK_SIZE bytes whatever the frame holds, so a caller with a shorter header
    // must pass it in a padded buffer.
    std::memcpy(f + JNL_FRAME_HEAD, data, BLOCK_SIZE);
    // The second call carries on from the first one's result, stepping over the checksum's own
    // field. Since `seed` comes from the frame before, a frame matches only behind the predecessor
    // it was written after.
    uint32_t sum = checksum32(f, 16, seed);
    sum = checksum32(f + JNL_FRAME_HEAD, BLOCK_SIZE, sum);
    le_put32(f + 16, static_cast<int32_t>(sum));
    return sum;
}

// On false `*out` is untouched. On true out->data points into `f`, so it holds only until that
// buffer is reused, and out->checksum is the seed for decoding the next slot.
bool jnl_decode_frame(const uint8_t* f, uint32_t generation, uint32_t sequence, uint32_t seed, JnlFrame* out) {
    if (static_cast<uint32_t>(le_get32(f)) != generation || static_cast<uint32_t>(le_get32(f + 4)) != sequence)
        return false;
    uint32_t sum = checksum32(f, 16, seed);
    sum = checksum32(f + JNL_FRAME_HEAD, BLOCK_SIZE, sum);
    if (sum != static_cast<uint32_t>(le_get32(f + 16))) return false;
    out->block = le_get16(f + 8);
    out->flags = static_cast<uint16_t>(le_get16(f + 10));
    out->data = f + JNL_FRAME_HEAD;
    out->checksum = sum;
    return true;
}

void jnl_encode_region(uint8_t* sector, uint32_t generation, int32_t base, uint32_t salt, const uint8_t* start) {
    std::memset(sector, 0, JNL_SECTOR);
    le_put32(sector + 0, static_cast<int32_t>(generation));
    le_put32(sector + 4, base);
    le_put32(sector + 8, static_cast<int32_t>(salt));
    std::memcpy(sector + JNL_REGION_START_HEADER, start, HDR_STORED_SIZE);
    le_put32(sector + JNL_REGION_CHECKSUM, static_cast<int32_t>(checksum32(sector, JNL_REGION_CHECKSUM, 0)));
}

void jnl_encode_checkpoint(uint8_t* sector, uint32_t generation) {
    std::memset(sector, 0, JNL_SECTOR);
    le_put32(sector, static_cast<int32_t>(generation));
    le_put32(sector + 4, static_cast<int32_t>(checksum32(sector, 4, 0)));
}

int16_t jnl_read_info(int16_t handle, const char* catalogue_name, const uint8_t* id, JnlFileInfo* info) {
    uint8_t sector[JNL_SECTOR];
    // Set first so that every early return leaves a verdict; a failed read leaves this one too.
    // info->frames is filled in only on success.
    info->verdict = RF_JOURNAL_FOREIGN;
    const int32_t got = dos_read_at(handle, 0, sector, JNL_SECTOR);
    if (got < 0) return RF_IO_ERROR;
    if (got != JNL_SECTOR || std::memcmp(sector, JNL_MAGIC, JNL_MAGIC_SIZE) != 0 ||
        static_cast<uint32_t>(le_get32(sector + JNL_HEADER_CHECKSUM)) != checksum32(sector, JNL_HEADER_CHECKSUM, 0) ||
        le_get16(sector + 10) != JNL_FRAME_SIZE)
        return RF_BAD_HEADER;
    if (le_get16(sector + 8) == JNL_OLD_VERSION) info->verdict = RF_JOURNAL_OLD_LAYOUT;
    if (le_get16(sector + 8) != JNL_VERSION) return RF_BAD_HEADER;
    const int32_t frames = le_get32(sector + 12);
    const int16_t n = le_get16(sector + JNL_INFO_NAME_LENGTH);
    const char* base = base_name(catalogue_name);
    static const uint8_t none[HDR_ID_SIZE] = {};
    // The order matters: the range of `n` keeps the name comparison inside the sector, and the
    // equal lengths keep it inside `base`. An all-zero `id` is refused even if the journal carries
    // the same zeros.
    if (frames < JNL_MIN_REGION_FRAMES || frames > JNL_MAX_REGION_FRAMES || n < 1 || n > JNL_NAME_MAX ||
        std::strlen(base) != static_cast<size_t>(n) ||
        std::memcmp(sector + JNL_INFO_NAME, base, static_cast<size_t>(n)) != 0 ||
        std::memcmp(id, none, HDR_ID_SIZE) == 0 || std::memcmp(sector + JNL_INFO_ID, id, HDR_ID_SIZE) != 0)
        return RF_BAD_HEADER;
    info->frames = static_cast<uint32_t>(frames);
    info->verdict = RF_JOURNAL_NONE;
    return RF_OK;
}

int16_t jnl_read_regions(int16_t handle, JnlRegions* r) {
    uint8_t bytes[3 * JNL_SECTOR];
    *r = JnlRegions{};
    const int32_t got = dos_read_at(handle, JNL_REGION_HEADER, bytes, sizeof bytes);
    if (got < 0) return RF_IO_ERROR;
    // After a short read the missing tail becomes zeros. If 600 bytes arrive, region 0 is whole,
    // region 1 keeps 88 bytes and the checkpoint record is all zero.
    if (got != static_cast<int32_t>(sizeof bytes)) std::memset(bytes + (got > 0 ? got : 0), 0, sizeof bytes - (got > 0 ? got : 0));
    for (int k = 0; k < 2; ++k) {
        const uint8_t* s = bytes + k * JNL_SECTOR;
        const uint32_t g = static_cast<uint32_t>(le_get32(s));
        // A region skipped here keeps the zeros set above, so a torn header looks the same as an
        // unused one.
        if (g == 0 || g > JNL_LAST_GENERATION ||
            static_cast<uint32_t>(le_get32(s + JNL_REGION_CHECKSUM)) != checksum32(s, JNL_REGION_CHECKSUM, 0))
            continue;
        r->generation[k] = g;
        r->base[k] = le_get32(s + 4);
        r->salt[k] = static_cast<uint32_t>(le_get32(s + 8));
        std::memcpy(r->start[k], s + JNL_REGION_START_HEADER, HDR_STORED_SIZE);
        // With generations 5 and 6 in regions 0 and 1, `latest` goes from 0 to 5 to 6 and the
        // region ends as 1. When neither counts, latest_region is still 0, so test `latest` first.
        if (g > r->latest) {
            r->latest = g;
            r->latest_region = static_cast<int16_t>(k);
        }
    }
    const uint8_t* c = bytes + 2 * JNL_SECTOR;
    if (static_cast<uint32_t>(le_get32(c + 4)) == checksum32(c, 4, 0)) r->checkpoint = static_cast<uint32_t>(le_get32(c));
    return RF_OK;
}

