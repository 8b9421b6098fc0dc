// The journal: a redo log beside the catalogue that makes every outermost change atomic.
//
// A change keeps the blocks it writes in the cache (held, engine/context.h). At its end it commits:
// the after-image of every held block and of the file header go to the journal, followed by one
// fdatasync of the journal, which is the commit point. Only then are the blocks written in place in
// the catalogue, without a sync of their own: in shared access at once; in exclusive access at once
// after a pause, and while changes come quickly later, together (journal_commit). Whenever a region
// of the journal is full, and before every change in shared access, a checkpoint writes in place
// whatever still waits and has the catalogue synced, after which the older region's frames are no
// longer needed and the next generation overwrites them. After a crash the
// next opener replays the latest generation's committed changes in order (replaying a change whose
// blocks already reached their place writes the same bytes again), extends the file to its header's
// block_extent, and syncs the catalogue.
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
// Rules of replay (journal_recover), each a reason to leave both files exactly as they are:
//   1. The catalogue's first HEADER_SIZE bytes decode as a header; nothing is ever written through
//      a journal into a file that is not a catalogue.
//   2. The journal is of this layout version, names the catalogue's file name, and carries the
//      identity the catalogue's header block carries (not all zero): a namesake, another
//      catalogue's journal or a copy from elsewhere never matches.
//   3. The catalogue's header is one this generation can have left: the header bytes it started
//      from, or those of one of its committed changes (the header fields equal, and the record
//      counts either equal too or sealed by this engine for that counter, engine/hdr.h). Another
//      program that changed the catalogue since wrote a header of its own (a raised counter, counts
//      not sealed for it), so the journal is older than the catalogue and is never applied over it.
//   4. A read-only opener never writes: it is told the catalogue needs recovery.
// A journal whose catalogue is missing is never applied.
#pragma once

#include <cstdint>

#include "engine/rf.h"

constexpr const char* JOURNAL_SUFFIX = "-journal";
// A new journal is made whole as NAME-journal.PID.new (this suffix after the process number) and
// then renamed to NAME-journal, replacing an older journal, never anything that is not one.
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
constexpr int JNL_APPLY_INTERVAL_MS = 1000;   // exclusive access: writes in place wait at most this
                                              // long for the next commit to go with
constexpr int JNL_APPLY_AT_CHECKPOINT = -1;   // (tests) writes in place wait for a checkpoint

// The name of the journal of catalogue `name` in `out` (RF_FILE_NAME_SIZE + 16 bytes); false when
// it does not fit.
bool journal_name(const char* name, char* out, int size);

// Commits the change the handle holds: journal, sync, blocks in place. In exclusive access the
// writes in place of a commit less than JNL_APPLY_INTERVAL_MS after the last ones wait in the cache
// (dirty) and go with the first commit after that, a checkpoint, an eviction or the close; the
// journal holds them meanwhile. 0 when it committed (a failure to write in place afterwards is
// kept in detail_status: the change stands); else the
// failure (RF_DISK_FULL for a full device), with the change given up (engine/undo.h).
int16_t journal_commit(RecordFile* file);
// The most blocks one commit of the handle can carry: a region of its journal (or of the journal it
// will make) less the header's frame.
int journal_room(const RecordFile* file);

// Recovery, by an opener that holds the catalogue (open, and in shared access each taking of the
// file lock): finds the journal of the catalogue `file` has open under `name` and replays what it
// holds that has not reached the catalogue. 0 (also when there is nothing to do, or the journal
// belongs to another file); RF_NEEDS_RECOVERY for a read-only handle that would have to replay;
// else the failure of reading the journal or of writing the catalogue. `at_open`: the catalogue
// may have lost writes to a power failure, so a committed generation is replayed unless the
// checkpoint record covers it; else (shared access, taking the file lock) a generation whose last
// change counter the catalogue carries was applied by a live process and is left alone.
int16_t journal_recover(RecordFile* file, const char* name, bool at_open);
// Has the catalogue synced and records it in the checkpoint record; at an exclusive close the
// journal is deleted after that. 0 or the failure (the journal then stays and is replayed later).
int16_t journal_checkpoint(RecordFile* file);
int16_t journal_close(RecordFile* file);

// Tests and small machines: the frame slots per region of journals made from now on (held within
// JNL_MIN_REGION_FRAMES..JNL_MAX_REGION_FRAMES); returns the value used.
int journal_set_region_frames(int frames);
// Tests: how long an exclusive handle's writes in place may wait (engine/journal.cpp, apply_due):
// 0 = done at every commit, JNL_APPLY_AT_CHECKPOINT (any negative value) = only at checkpoints,
// evictions and the close. Returns the value used.
int journal_set_apply_interval(int ms);
// Tests: a journal made from now on counts its generations on from `generation` (0: from 1), so
// that the turn past JNL_LAST_GENERATION can be tried.
void journal_set_first_generation(uint32_t generation);
// Fresh handles start without a journal.
void journal_reset_state(RecordFile* file);
