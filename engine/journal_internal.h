// The journal's byte-level pieces shared by its commit and its recovery (layout: engine/journal.h).
#pragma once

#include <cstdint>

#include "engine/journal.h"

// The checksum of `n` bytes, seeded: two running 32-bit sums over little-endian words.
uint32_t jnl_checksum(const uint8_t* bytes, int n, uint32_t seed);
// File offset of slot `slot` of region `region` in a journal of `frames` slots per region.
int64_t jnl_slot_offset(uint32_t frames, int region, int32_t slot);
// The journal header's 512 bytes for the catalogue `catalogue_name` (its directory left out).
void jnl_header_bytes(uint8_t* sector, const char* catalogue_name, uint32_t frames);
// One frame in `f` (JNL_FRAME_SIZE bytes); returns its checksum, the next frame's seed.
uint32_t jnl_frame_bytes(uint8_t* f, uint32_t generation, uint32_t sequence, int16_t block, uint16_t flags,
                         const uint8_t* data, uint32_t seed);
// Writes the handle's header copies at offset 0 of the catalogue, without raising the counter, with
// its record counts. `in_flight`: a change is held whose copies are not committed yet (a catalogue
// sync at the start of its commit): the header is then the one the change found (its snapshot),
// with every count not known (engine/hdr.h).
int16_t jnl_write_header_in_place(RecordFile* file, bool in_flight);

struct JnlFileInfo {
    uint32_t frames;
};
// Reads and checks the journal header: 0 when it is one of ours and names `catalogue_name`;
// RF_BAD_HEADER when it is not; a read failure otherwise.
int16_t jnl_read_info(int16_t handle, const char* catalogue_name, JnlFileInfo* info);

struct JnlRegions {
    uint32_t generation[2];  // 0 when the region header is unused or fails its checksum
    int32_t base[2];
    uint32_t salt[2];
    uint32_t latest;         // the higher generation, 0 when none
    int16_t latest_region;
    uint32_t checkpoint;     // generation of the checkpoint record, 0 when none or damaged
};
int16_t jnl_read_regions(int16_t handle, JnlRegions* regions);
