// The journal: a redo log beside the catalogue that makes every outermost change atomic.
//
// A change keeps the blocks it writes in the cache (held, engine/context.h). At its end it commits:
// the after-image of every held block and of the file header go to the journal, followed by one
// fdatasync of the journal, which is the commit point. A change that made many new blocks (a large
// batch) first writes those in place and has the catalogue synced: nothing the committed header
// reaches lies there, so they need no frame, and the journal holds only the blocks that existed
// and the header. Only after the commit point are the other blocks written in place in the
// catalogue, without a sync of their own: in shared access at once; in exclusive access at once
// after a pause, and while changes come quickly later, together (journal_commit). Whenever a region
// of the journal is full, and before every change in shared access, a checkpoint writes in place
// whatever still waits and has the catalogue synced, after which the older region's frames are no
// longer needed and the next generation overwrites them. After a crash the
// next opener replays the latest generation's committed changes in order (replaying a change whose
// blocks already reached their place writes the same bytes again), extends the file to its header's
// block_extent, and syncs the catalogue.
//
// The journal of catalogue NAME is the file NAME-journal; its bytes are written down in
// engine/journal_format.h.
//
// The rules of the protocol. Each is held by a debug assertion where it is kept (named "Rule n"
// there), and each has a test that fails when it is broken:
//   1. A block a change writes stays in the cache, held, until the change commits or is given up:
//      no held block is written to the catalogue (cache.cpp, write_back), but for rule 9's.
//   2. The commit point is the data sync of the journal after every frame of the change, the
//      header's commit frame last; nothing of a change that the committed header reaches goes in
//      place before it (jnl_write_committed).
//   3. Committed bytes go in place blocks first, the header last, and the header only once every
//      block got there: another process that finds the header in place takes the change as
//      applied (jnl_write_committed; replay writes each change's header frame after its blocks).
//   4. A generation starts in the other region only after everything committed is in place and
//      the catalogue synced: the new generation overwrites frames that were needed until then
//      (start_generation).
//   5. The checkpoint record names a generation only after the catalogue sync that made its every
//      change durable in place, so that a later opener replays nothing of it (record_checkpoint).
//   6. A change that fails is given up whole: its blocks get the bytes they had at its start, the
//      handle its saved state, and the position summaries are forgotten (engine/undo.h).
//   7. Committed bytes are written into the catalogue by one writer, jnl_write_committed, told why
//      (JnlWhy: a commit, a region turn, a checkpoint or the close); besides it only an eviction
//      writes one committed block alone (never the header), and recovery writes the journal's
//      frames in their order (jnl_replay_frame). The new blocks of rule 9 are not committed bytes
//      yet when they go in place: cache_place_new writes them, before the commit point.
//   8. A failed sync of the journal never leaves a change that recovery could find: its first
//      frame is cleared, or the handle refuses every later change (sync_frames).
//   9. Only a block new to the file, at or past the committed next_free_block (there is no list of
//      free blocks: numbers are never handed out again), may be written in place before the commit
//      point, and then with the catalogue synced before the change's first frame: the committed
//      header reaches none of those blocks, so a crash before the commit point leaves them
//      unreachable (a later change writes each whole before it reaches it), and one after it finds
//      them durable and has no frame to replay for them. When the cache is full, such blocks of a
//      batch's earlier changes may also leave it early, written in place; the commit then syncs
//      the catalogue before its frames whatever it holds. A block new in one commit is an existing
//      one in the next, journaled like any other (cache.cpp, cache_place_new and leave_early).
//
// Rules of replay (journal_recover), each a reason to leave both files exactly as they are:
//   Replay 1. The catalogue's first HEADER_SIZE bytes decode as a header; nothing is ever written through
//      a journal into a file that is not a catalogue.
//   Replay 2. The journal is of this layout version, names the catalogue's file name, and carries the
//      identity the catalogue's header block carries (not all zero): a namesake, another
//      catalogue's journal or a copy from elsewhere never matches.
//   Replay 3. The catalogue's header is one this generation can have left: the header bytes it started
//      from, or those of one of its committed changes (the header fields equal, and the record
//      counts either equal too or sealed by this engine for that counter, engine/hdr.h). Another
//      program that changed the catalogue since wrote a header of its own (a raised counter, counts
//      not sealed for it), so the journal is older than the catalogue and is never applied over it.
//   Replay 4. A read-only opener never writes: it is told the catalogue needs recovery.
// A journal whose catalogue is missing is never applied.
#pragma once

#include <cstdint>

#include "engine/journal_format.h"
#include "engine/rf.h"

constexpr int JNL_APPLY_INTERVAL_MS = 1000;   // exclusive access: writes in place wait at most this
                                              // long for the next commit to go with
constexpr int JNL_APPLY_AT_CHECKPOINT = -1;   // (tests) writes in place wait for a checkpoint
// A commit that made at least this many new blocks writes them in place ahead of the journal, with a
// catalogue sync of its own (rule 9). Below it that buys nothing: a frame each costs less than the
// sync, and in a run of such commits (an import committing every few hundred books) the next one
// changes most of them again, journaling them then anyway.
constexpr int JNL_NEW_IN_PLACE_MIN = 512;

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
// The frames the commit of what the handle holds would write now: one for each held block, less
// the new ones it would write in place ahead (rule 9), and the header's.
int journal_frames(const RecordFile* file);

// Recovery, by an opener that holds the catalogue (open, and in shared access each taking of the
// file lock): finds the journal of the catalogue `file` has open under `name` and replays what it
// holds that has not reached the catalogue, by the rules of replay above. 0 (also when there is
// nothing to do, or a rule leaves the journal alone: file->journal_found then says why, and
// something at the journal's name that is not a regular file is reported, engine/side_report.h);
// RF_NEEDS_RECOVERY for a read-only handle that would have to replay;
// else the failure of reading the journal or of writing the catalogue. `at_open`: the catalogue
// may have lost writes to a power failure, so a committed generation is replayed unless the
// checkpoint record covers it; else (shared access, taking the file lock) a generation whose last
// change counter the catalogue carries was applied by a live process and is left alone.
int16_t journal_recover(RecordFile* file, const char* name, bool at_open);
// Has the catalogue synced and records it in the checkpoint record; at an exclusive close, and at
// the close of the last shared opener, the journal is deleted after that. 0 or the failure (the journal then stays and is replayed later).
int16_t journal_checkpoint(RecordFile* file);
int16_t journal_close(RecordFile* file);

// Tests and small machines: the frame slots per region of journals made from now on (held within
// JNL_MIN_REGION_FRAMES..JNL_MAX_REGION_FRAMES); returns the value used.
int journal_set_region_frames(int frames);
// Tests: a commit writes its new blocks in place ahead of the journal (rule 9) when it made at
// least `blocks` of them (at least 1; JNL_NEW_IN_PLACE_MIN by default). Returns the value used.
int journal_set_new_in_place(int blocks);
// Tests: how long an exclusive handle's writes in place may wait (engine/journal.cpp, apply_due):
// 0 = done at every commit, JNL_APPLY_AT_CHECKPOINT (any negative value) = only at checkpoints,
// evictions and the close. Returns the value used.
int journal_set_apply_interval(int ms);
// Tests: a journal made from now on counts its generations on from `generation` (0: from 1), so
// that the turn past JNL_LAST_GENERATION can be tried.
void journal_set_first_generation(uint32_t generation);
// Fresh handles start without a journal.
void journal_reset_state(RecordFile* file);
