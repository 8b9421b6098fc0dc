// The journal's bytes: the layout, its constants, and the encoding and decoding of each of its
// parts, written down once here for the journal's writer (engine/journal.cpp) and its reader
// (engine/journal_recover.cpp). What the journal is for and the rules it keeps: engine/journal.h.
//
// The journal of catalogue NAME is the file NAME-journal (JOURNAL_SUFFIX): used only while it is a
// regular file with one name (dos_open_side); anything else at that name is left alone, and a change
// is then refused (RF_UNSAFE_JOURNAL) rather than made without a journal. Its bytes, all numbers
// little-endian:
//
//   offset  width  the journal header, written once when the journal is made
//   0       8      "SLJOURNL"                                   JNL_MAGIC
//   8       2      layout version, 2                            JNL_VERSION
//   10      2      frame size in bytes, JNL_FRAME_SIZE (1048)
//   12      4      frame slots per region
//   16      8      the catalogue's identity, the 8 bytes at HDR_CATALOGUE_ID of its header block
//                  (engine/hdr.h), given to the catalogue before its first journal is made
//   24      2      n, length of the catalogue's file name (without its directory), 1..JNL_NAME_MAX
//   26      n      that name; the rest of the 512 bytes up to offset 508 is zero
//   508     4      checksum of bytes 0..507
//
//   Layout version 1 (older builds) had no identity: the name's length at 16, the name at 18. Such
//   a journal is never applied (it cannot tell its catalogue from a namesake or a copy); it is left
//   as it is and replaced by the next change.
//
//   offset 512 + 512 r, r = 0 or 1: the header of region r, written when a generation starts in it
//   +0      4      generation, from 1 up to JNL_LAST_GENERATION; 0 = never used
//   +4      4      the catalogue's change counter when the generation started: the catalogue was
//                  durable in that state, and every change of the generation raises it
//   +8      4      salt: a value of its own per generation, the seed of the frames' checksum chain
//   +12     116    the catalogue's first HDR_STORED_SIZE bytes (header and record counts) as they
//                  stood in the file when the generation started
//   +128    4      checksum of bytes +0..+127; the rest of the 512 bytes is zero
//
//   offset 1536: the checkpoint record, rewritten after each sync of the catalogue
//   +0      4      generation whose every change is durable in place in the catalogue
//   +4      4      checksum of bytes +0..+3; the rest of the 512 bytes is zero
//
//   offset JNL_REGIONS_START (2048) + r * (frame slots * JNL_FRAME_SIZE): region r's frame slots,
//   each JNL_FRAME_SIZE bytes:
//   +0      4      generation
//   +4      4      sequence number: the slot's number in the region, from 0
//   +8      2      block number, or JNL_HEADER_FRAME (-1) for the file header
//   +10     2      flags: JNL_COMMIT (1) on the last frame of a change, which is always the header's
//   +12     4      0 (not used)
//   +16     4      checksum of bytes +0..+15 and +24..+1047, seeded with the checksum of the frame
//                  before it (the region header's salt for slot 0)
//   +20     4      0 (not used)
//   +24     1024   the block's bytes; for the header frame the HDR_STORED_SIZE bytes a commit writes
//                  at the start of the catalogue (the header and the record counts), then zero
//
// A frame counts only when its generation, its sequence number and its chained checksum are right,
// so a torn, half-written or older frame ends the region's valid frames; frames after the last
// commit frame belong to a change that never committed and are ignored. The latest generation is
// the higher one of the two region headers that pass their checksum. A generation at or below the
// checkpoint record's needs nothing.
//
#pragma once

#include <cstdint>

#include "engine/checksum.h"
#include "engine/hdr.h"
#include "engine/rf.h"

constexpr const char* JOURNAL_SUFFIX = "-journal";
// A new journal is made whole as NAME-journal.PID.new (this suffix after the process number) and
// then renamed to NAME-journal, replacing an older journal, never anything that is not one. One that
// a process which is gone left is removed when the next journal of the catalogue is made.
constexpr const char* JOURNAL_NEW_SUFFIX = ".new";
constexpr int JNL_MAGIC_SIZE = 8;
constexpr char JNL_MAGIC[JNL_MAGIC_SIZE + 1] = "SLJOURNL";
constexpr uint16_t JNL_VERSION = 2;
constexpr uint16_t JNL_OLD_VERSION = 1;  // no identity: never applied
constexpr int JNL_INFO_ID = 16;
constexpr int JNL_INFO_NAME_LENGTH = 24;
constexpr int JNL_INFO_NAME = 26;
constexpr int JNL_REGION_START_HEADER = 12;   // within a region header
constexpr int JNL_REGION_CHECKSUM = 128;
// Generations count up to this one; the next starts the journal afresh at 1 (0 marks a region
// that was never used, so a generation number never wraps into it).
constexpr uint32_t JNL_LAST_GENERATION = 0xFFFFFFF0u;
constexpr int JNL_SECTOR = 512;
constexpr int JNL_NAME_MAX = 480;  // 26 + 480 <= 508
constexpr int JNL_HEADER_CHECKSUM = 508;
constexpr int JNL_REGION_HEADER = 512;   // + 512 * region
constexpr int JNL_CHECKPOINT = 1536;
constexpr int JNL_REGIONS_START = 2048;
constexpr int JNL_FRAME_HEAD = 24;
constexpr int JNL_FRAME_SIZE = JNL_FRAME_HEAD + 1024;
constexpr int16_t JNL_HEADER_FRAME = -1;
constexpr uint16_t JNL_COMMIT = 1;
// Default slots per region: about 17 MiB, room for a batch's part of up to half of a full
// catalogue's blocks, so that a large import syncs the catalogue (a checkpoint) every few thousand
// blocks rather than every thousand. A region is prepared (zeroed) only as far as commits reach.
constexpr int JNL_REGION_FRAMES = 16384;
constexpr int JNL_MIN_REGION_FRAMES = 64;
constexpr int JNL_MAX_REGION_FRAMES = 16384;  // the most a journal's header may say
constexpr int JNL_PREPARE_FRAMES = 256;       // slots written ahead with zeros at a time
constexpr int JNL_STAGE_FRAMES = 62;          // frames gathered into one write (under 64 KiB)
constexpr int JNL_STAGE_BYTES = JNL_STAGE_FRAMES * JNL_FRAME_SIZE;

// File offset of slot `slot` of region `region` in a journal of `frames` slots per region.
int64_t jnl_slot_offset(uint32_t frames, int region, int32_t slot);
// The frame slots a journal file of `size` bytes holds (both regions together), 0 for none.
int32_t jnl_slots_in(int64_t size);

// The journal header's 512 bytes for the catalogue `catalogue_name` (its directory left out),
// whose identity is `id` (HDR_ID_SIZE bytes).
void jnl_encode_header(uint8_t* sector, const char* catalogue_name, const uint8_t* id, uint32_t frames);
struct JnlFileInfo {
    uint32_t frames;
    RfJournalFound verdict;  // when the header is not this catalogue's journal: why not
};
// Reads and checks the journal header: 0 when it is one of ours, names `catalogue_name` and carries
// the identity `id` (not all zero); RF_BAD_HEADER when it is not (info->verdict says why); a read
// failure otherwise.
int16_t jnl_read_info(int16_t handle, const char* catalogue_name, const uint8_t* id, JnlFileInfo* info);

// A region header's 512 bytes; `start` is the catalogue's first HDR_STORED_SIZE bytes.
void jnl_encode_region(uint8_t* sector, uint32_t generation, int32_t base, uint32_t salt, const uint8_t* start);
// The checkpoint record's 512 bytes: every change of generation `generation` is in place.
void jnl_encode_checkpoint(uint8_t* sector, uint32_t generation);
struct JnlRegions {
    uint32_t generation[2];  // 0 when the region header is unused or fails its checksum
    int32_t base[2];
    uint32_t salt[2];
    uint8_t start[2][HDR_STORED_SIZE];  // the catalogue's header bytes when the generation started
    uint32_t latest;         // the higher generation, 0 when none
    int16_t latest_region;
    uint32_t checkpoint;     // generation of the checkpoint record, 0 when none or damaged
};
// Reads both region headers and the checkpoint record (a journal cut short reads as zeros there).
int16_t jnl_read_regions(int16_t handle, JnlRegions* regions);

// One frame in `f` (JNL_FRAME_SIZE bytes); returns its checksum, the next frame's seed.
uint32_t jnl_encode_frame(uint8_t* f, uint32_t generation, uint32_t sequence, int16_t block, uint16_t flags,
                          const uint8_t* data, uint32_t seed);
struct JnlFrame {
    int16_t block;          // a block number, or JNL_HEADER_FRAME
    uint16_t flags;
    const uint8_t* data;    // BLOCK_SIZE bytes inside the frame
    uint32_t checksum;      // the next frame's seed
};
// Whether `f` is slot `sequence` of generation `generation` chained on `seed`; *out then says what
// it holds.
bool jnl_decode_frame(const uint8_t* f, uint32_t generation, uint32_t sequence, uint32_t seed, JnlFrame* out);
