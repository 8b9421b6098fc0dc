// The journal's byte-level pieces shared by its commit and its recovery (layout: engine/journal.h).
#pragma once

#include <cstdint>

#include "engine/checksum.h"
#include "engine/hdr.h"
#include "engine/journal.h"

// File offset of slot `slot` of region `region` in a journal of `frames` slots per region.
int64_t jnl_slot_offset(uint32_t frames, int region, int32_t slot);
// The journal header's 512 bytes for the catalogue `catalogue_name` (its directory left out),
// whose identity is `id` (HDR_ID_SIZE bytes).
void jnl_header_bytes(uint8_t* sector, const char* catalogue_name, const uint8_t* id, uint32_t frames);
// A region header's 512 bytes; `start` is the catalogue's first HDR_STORED_SIZE bytes.
void jnl_region_header_bytes(uint8_t* sector, uint32_t generation, int32_t base, uint32_t salt, const uint8_t* start);
// Reads the catalogue's identity (HDR_ID_SIZE bytes at HDR_CATALOGUE_ID) into `id`: 0 or a read
// failure (a file too short to hold it reads as all zero).
int16_t jnl_catalogue_id(int16_t catalogue, uint8_t* id);
// Gives the catalogue an identity when it has none yet, synced before anything relies on it:
// 0 or the failure. `id` receives it.
int16_t jnl_ensure_catalogue_id(int16_t catalogue, uint8_t* id);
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
    RfJournalFound verdict;  // when the header is not this catalogue's journal: why not
};
// Reads and checks the journal header: 0 when it is one of ours, names `catalogue_name` and carries
// the identity `id` (not all zero); RF_BAD_HEADER when it is not (info->verdict says why); a read
// failure otherwise.
int16_t jnl_read_info(int16_t handle, const char* catalogue_name, const uint8_t* id, JnlFileInfo* info);

struct JnlRegions {
    uint32_t generation[2];  // 0 when the region header is unused or fails its checksum
    int32_t base[2];
    uint32_t salt[2];
    uint8_t start[2][HDR_STORED_SIZE];  // the catalogue's header bytes when the generation started
    uint32_t latest;         // the higher generation, 0 when none
    int16_t latest_region;
    uint32_t checkpoint;     // generation of the checkpoint record, 0 when none or damaged
};
int16_t jnl_read_regions(int16_t handle, JnlRegions* regions);
