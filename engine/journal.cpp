// The journal's writer: making the journal, commits, generations and checkpoints, and the one
// writer of committed bytes into the catalogue (rules: engine/journal.h).
#include "engine/journal.h"

#include <unistd.h>

#include <cassert>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "engine/blk.h"
#include "engine/context.h"
#include "engine/hdr.h"
#include "engine/journal.h"
#include "engine/journal_internal.h"
#include "engine/le.h"
#include "engine/lock.h"
#include "engine/pos.h"
#include "engine/undo.h"
#include "engine/side_report.h"
#include "platform/dos/dos.h"

namespace {

int region_frames_setting = JNL_REGION_FRAMES;
int apply_interval_setting = JNL_APPLY_INTERVAL_MS;
int new_in_place_setting = JNL_NEW_IN_PLACE_MIN;
uint32_t first_generation_setting = 0;

int16_t write_at(int16_t handle, int64_t offset, const uint8_t* bytes, int count) {
    return dos_write_all_at(handle, offset, bytes, static_cast<size_t>(count)) ? int16_t{RF_OK} : blk_io_failure();
}

uint32_t new_salt(uint32_t generation) {
    static uint32_t stir = 0;
    stir += 0x9E3779B9u;
    return (static_cast<uint32_t>(std::time(nullptr)) * 2654435761u) ^ (static_cast<uint32_t>(getpid()) << 16) ^
           (generation * 0x85EBCA6Bu) ^ stir;
}

// Writes zeros into the region's slots up to `end` (a slot number of the region) when the file
// does not hold them yet, a few hundred at a time, so that commits overwrite the file and never
// grow it.
int16_t prepare_slots(RecordFile* file, int32_t end) {
    RfJournalState& j = file->journal;
    const int32_t global_end = j.region * static_cast<int32_t>(j.frames) + end;
    if (global_end <= j.prepared_frames) return RF_OK;
    int32_t target = j.prepared_frames + JNL_PREPARE_FRAMES;
    if (target < global_end) target = global_end;
    const int32_t all = 2 * static_cast<int32_t>(j.frames);
    if (target > all) target = all;
    uint8_t* stage = engine().journal_stage;
    std::memset(stage, 0, JNL_STAGE_BYTES);
    for (int32_t slot = j.prepared_frames; slot < target;) {
        int32_t n = target - slot;
        if (n > JNL_STAGE_FRAMES) n = JNL_STAGE_FRAMES;
        const int16_t rc = write_at(j.handle, jnl_slot_offset(j.frames, 0, slot), stage, n * JNL_FRAME_SIZE);
        if (rc != RF_OK) return rc;
        slot += n;
        j.prepared_frames = slot;
    }
    return RF_OK;
}

// Whatever stands at the journal's name that is not a regular file with one name is not ours to
// replace or to write through: reported, and the change refused.
bool foreign(const char* name, DosSideState state) {
    if (state != DOS_SIDE_NOT_REGULAR && state != DOS_SIDE_SYMLINK && state != DOS_SIDE_LINKED) return false;
    side_report(name, state, SIDE_CHANGES_REFUSED);
    return true;
}

// A journal being made, NAME-journal.PID.new, whose maker `pid` is gone: a crash or a kill between
// its making and its rename left it. Only a regular file with one name is removed (the name
// itself, never what a link leads to); anything else there, or a live maker's file, stays.
void delete_if_maker_gone(const char* path, void* context) {
    const size_t base = *static_cast<const size_t*>(context);
    const size_t length = std::strlen(path), suffix = std::strlen(JOURNAL_NEW_SUFFIX);
    if (length <= base + 1 + suffix || path[base] != '.' || length - suffix - base - 1 > 9) return;
    long pid = 0;
    for (size_t i = base + 1; i < length - suffix; ++i) {
        if (path[i] < '0' || path[i] > '9') return;
        pid = pid * 10 + (path[i] - '0');
    }
    if (pid == static_cast<long>(getpid()) || !dos_process_gone(pid)) return;
    if (dos_side_state(path) == DOS_SIDE_OK) dos_delete(path);
}

// Removes what makers of journals for `name` that are gone left beside it.
void delete_leftover_makings(const char* name) {
    const char* slash = std::strrchr(name, '/');
    char prefix[RF_FILE_NAME_SIZE + 24];
    if (std::snprintf(prefix, sizeof prefix, "%s.", slash == nullptr ? name : slash + 1) >= static_cast<int>(sizeof prefix))
        return;
    size_t base = std::strlen(name);
    dos_find_names(name, prefix, JOURNAL_NEW_SUFFIX, delete_if_maker_gone, &base);
}

// Makes a new journal `name` for the catalogue of identity `id`: never one that is still open
// somewhere, but made whole under a name of this process's own, then put in the place of any older
// journal, its name synced to disk. Its handle, or the failure (negative) with nothing left behind.
int16_t make_journal(RecordFile* file, const char* name, const uint8_t* id, uint32_t frames) {
    char fresh[RF_FILE_NAME_SIZE + 40];
    std::snprintf(fresh, sizeof fresh, "%s.%ld%s", name, static_cast<long>(getpid()), JOURNAL_NEW_SUFFIX);
    delete_leftover_makings(name);
    int16_t made = dos_create_side(fresh);
    if (made == DOS_FILE_EXISTS && dos_side_state(fresh) == DOS_SIDE_OK) {
        // Left by an earlier process of this number that stopped half-way.
        dos_delete(fresh);
        made = dos_create_side(fresh);
    }
    if (made < 0) return RF_IO_ERROR;
    uint8_t head[JNL_REGIONS_START] = {};
    jnl_encode_header(head, file->file_name, id, frames);
    int16_t rc = write_at(made, 0, head, sizeof head);
    // Checked once more just before: something put there meanwhile stays where it is.
    if (rc == RF_OK && foreign(name, dos_side_state(name))) rc = RF_UNSAFE_JOURNAL;
    if (rc == RF_OK && dos_rename(fresh, name) != 0) rc = RF_IO_ERROR;
    if (rc == RF_OK && dos_sync_directory(name) != 0) rc = RF_IO_ERROR;
    if (rc == RF_OK) return made;
    dos_close(made);
    dos_delete(fresh);
    return rc;
}

// Makes the journal of an exclusive handle, or opens (making it if need be) the one the shared
// openers use.
int16_t ensure_journal(RecordFile* file) {
    RfJournalState& j = file->journal;
    if (j.handle >= 0) return RF_OK;
    char name[RF_FILE_NAME_SIZE + 16];
    if (!journal_name(file->file_name, name, sizeof name)) return RF_IO_ERROR;
    // The journal's openers are kept apart by the catalogue's own locks, so it takes no guard of
    // its own: a handle that a process that gave up left open never keeps the next opener out.
    // The catalogue's identity goes into the journal; a catalogue without one gets one first.
    uint8_t id[HDR_ID_SIZE];
    const int16_t identified = jnl_ensure_catalogue_id(file->file_handle, id);
    if (identified != RF_OK) return identified;
    DosSideState state = DOS_SIDE_MISSING;
    if (file->access_mode == RF_ACCESS_SHARED) {
        JnlFileInfo info;
        const int16_t h = dos_open_side(name, false, &state);
        if (h >= 0) {
            if (jnl_read_info(h, file->file_name, id, &info) == RF_OK) {
                j.handle = h;
                j.frames = info.frames;
                j.prepared_frames = jnl_slots_in(dos_file_size(h));
                return RF_OK;
            }
            dos_close(h);  // another file's, or damaged: made afresh below
        }
    } else {
        state = dos_side_state(name);
    }
    if (foreign(name, state)) return RF_UNSAFE_JOURNAL;
    const uint32_t frames = static_cast<uint32_t>(region_frames_setting);
    const int16_t made = make_journal(file, name, id, frames);
    if (made < 0) return made;
    j.handle = made;
    j.frames = frames;
    j.prepared_frames = 0;
    j.generation = 0;
    return RF_OK;
}

// Shared access: no other handle holds a slot of the file (each keeps its slot from open to close).
bool last_opener(RecordFile* file) {
    for (int16_t slot = 0; slot < HDR_SLOTS; ++slot)
        if (slot != file->lock_slot && slot_alive(file, slot)) return false;
    return true;
}

int64_t now_ms() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Writes the handle's header copies at offset 0 of the catalogue, without raising the counter, with
// its record counts. A change still held is not committed (a catalogue sync at the start of its
// commit): the header is then the one the change found (its snapshot), with every count not known
// (engine/hdr.h).
int16_t write_header_in_place(RecordFile* file) {
    const bool in_flight = file->held_count > 0;
    uint8_t bytes[HDR_STORED_SIZE];
    FileHeader h = hdr_from_handle(file);
    if (in_flight) {
        // The header as the change found it: the handle's state put back for a moment.
        RfChangeSnapshot now;
        undo_save(file, &now);
        undo_restore(file, file->snapshot);
        h = hdr_from_handle(file);
        undo_restore(file, now);
    }
    hdr_encode(h, bytes);
    hdr_counts_encode(file, !in_flight, bytes + HDR_COUNTS);
    return write_at(file->file_handle, 0, bytes, HDR_STORED_SIZE);
}

// Whether a change just committed goes to its place now. In shared access always: the others
// read the catalogue in place. In exclusive access nobody else reads it, and the journal keeps
// what has not reached its place: while changes come quickly their writes in place wait and are
// done together (a block changed again is written once), at the latest at the next commit a while
// later, a checkpoint, an eviction from the cache, or the close. A change after a pause goes at
// once, so the file itself is never far behind while somebody works with it.
bool apply_due(const RecordFile* file) {
    if (file->access_mode == RF_ACCESS_SHARED || apply_interval_setting == 0) return true;
    if (apply_interval_setting < 0) return false;
    const int64_t last = file->journal.applied_at;
    return last < 0 || now_ms() - last >= apply_interval_setting;
}

// Rule 5: the checkpoint record only after the sync that made its generation durable in place.
void record_checkpoint(RecordFile* file, uint32_t g) {
    assert(file->journal.catalogue_synced);
    jnl_write_checkpoint(file->journal.handle, g);
}

// Starts the next generation in the region the current one does not use: the catalogue is synced
// first, since the new generation overwrites frames that were needed until then.
int16_t start_generation(RecordFile* file) {
    RfJournalState& j = file->journal;
    uint32_t latest = j.generation;
    int16_t latest_region = j.region;
    if (file->access_mode == RF_ACCESS_SHARED || j.generation == 0) {
        // Other openers may have grown the journal since this handle last looked.
        const int32_t have = jnl_slots_in(dos_file_size(j.handle));
        if (have > j.prepared_frames) j.prepared_frames = have;
        JnlRegions regions;
        const int16_t rc = jnl_read_regions(j.handle, &regions);
        if (rc != RF_OK) return rc;
        if (regions.latest > latest) {
            latest = regions.latest;
            latest_region = regions.latest_region;
        }
        if (latest == 0) latest = first_generation_setting;  // tests only; 0 otherwise
    }
    if (latest != 0) {
        // Rule 4: the frames of the region about to be overwritten are in place and synced first.
        const int16_t rc = jnl_write_committed(file, JnlWhy::region_turn);
        if (rc != RF_OK) return rc;
        assert(cache_waiting(file) == 0 && j.catalogue_synced);
        record_checkpoint(file, latest);
    }
    if (latest >= JNL_LAST_GENERATION) {
        // Everything is in place and synced: the journal starts afresh at generation 1 instead of
        // counting on into 0, the mark of a region never used. The region headers and the
        // checkpoint record are cleared with the new generation's first commit, whose sync makes
        // them durable together; a crash before it finds nothing to replay.
        uint8_t cleared[3 * JNL_SECTOR];
        std::memset(cleared, 0, sizeof cleared);
        const int16_t rc = write_at(j.handle, JNL_REGION_HEADER, cleared, sizeof cleared);
        if (rc != RF_OK) return rc;
        latest = 0;
    }
    // The header bytes the catalogue starts the generation from, as they stand in the file: a
    // replay later goes ahead only over these or those of one of its commits.
    uint8_t start[HDR_STORED_SIZE];
    if (dos_read_at(file->file_handle, 0, start, HDR_STORED_SIZE) != HDR_STORED_SIZE) return RF_IO_ERROR;
    j.generation = latest + 1;
    j.region = latest == 0 ? int16_t{0} : static_cast<int16_t>(1 - latest_region);
    j.salt = new_salt(j.generation);
    j.chain = j.salt;
    j.next_frame = 0;
    uint8_t sector[JNL_SECTOR];
    jnl_encode_region(sector, j.generation, file->change_counter, j.salt, start);
    return write_at(j.handle, JNL_REGION_HEADER + JNL_SECTOR * j.region, sector, JNL_SECTOR);
}

}  // namespace

int16_t jnl_write_committed(RecordFile* file, JnlWhy why) {
    RfJournalState& j = file->journal;
    // Rule 2: nothing goes in place before the commit point, the sync of the frames written.
    assert(!j.frames_unsynced);
    int16_t rc = cache_write_back(file);
    if (rc == RF_OK && j.header_unapplied) {
        // Rule 3: the header last, once every block got there: another process that finds the
        // header's change counter in place takes the change as applied.
        assert(cache_waiting(file) == 0);
        rc = write_header_in_place(file);
        if (rc == RF_OK) j.header_unapplied = 0;
    }
    j.applied_at = now_ms();
    if (rc != RF_OK || (why != JnlWhy::region_turn && why != JnlWhy::checkpoint)) return rc;
    if (dos_sync_data(file->file_handle) != 0) return blk_io_failure();
    j.catalogue_synced = 1;
    return RF_OK;
}

int16_t jnl_replay_frame(int16_t catalogue, const JnlFrame& frame) {
    if (frame.block == JNL_HEADER_FRAME)
        return dos_write_at(catalogue, 0, frame.data, HDR_STORED_SIZE) == HDR_STORED_SIZE ? int16_t{RF_OK}
                                                                                       : blk_io_failure();
    if (frame.block < 0 || frame.block > MAX_BLOCK_NUMBER) return RF_OK;
    return blk_write_direct(catalogue, frame.block, frame.data) == RF_OK ? int16_t{RF_OK} : blk_io_failure();
}

void jnl_write_checkpoint(int16_t handle, uint32_t g) {
    uint8_t sector[JNL_SECTOR];
    jnl_encode_checkpoint(sector, g);
    dos_write_at(handle, JNL_CHECKPOINT, sector, JNL_SECTOR);
}

int16_t jnl_ensure_catalogue_id(int16_t catalogue, uint8_t* id) {
    int16_t rc = jnl_catalogue_id(catalogue, id);
    if (rc != RF_OK) return rc;
    static const uint8_t none[HDR_ID_SIZE] = {};
    if (std::memcmp(id, none, HDR_ID_SIZE) != 0) return RF_OK;
    do {
        if (dos_random(id, HDR_ID_SIZE) != 0) return RF_IO_ERROR;
    } while (std::memcmp(id, none, HDR_ID_SIZE) == 0);
    // Durable before a journal that carries it exists: a journal is applied only where it matches.
    if (dos_write_at(catalogue, HDR_CATALOGUE_ID, id, HDR_ID_SIZE) != HDR_ID_SIZE || dos_sync_data(catalogue) != 0) {
        rc = blk_io_failure();
        std::memset(id, 0, HDR_ID_SIZE);
        return rc;
    }
    return RF_OK;
}

int journal_room(const RecordFile* file) {
    const int frames = file->journal.handle >= 0 ? static_cast<int>(file->journal.frames) : region_frames_setting;
    return frames - 1;
}

void journal_set_first_generation(uint32_t generation) {
    first_generation_setting = generation > JNL_LAST_GENERATION ? JNL_LAST_GENERATION : generation;
}

int journal_set_new_in_place(int blocks) {
    new_in_place_setting = blocks < 1 ? 1 : blocks;
    return new_in_place_setting;
}

int journal_set_apply_interval(int ms) {
    if (ms < 0) ms = JNL_APPLY_AT_CHECKPOINT;
    apply_interval_setting = ms;
    return ms;
}

int journal_set_region_frames(int frames) {
    if (frames < JNL_MIN_REGION_FRAMES) frames = JNL_MIN_REGION_FRAMES;
    if (frames > JNL_MAX_REGION_FRAMES) frames = JNL_MAX_REGION_FRAMES;
    region_frames_setting = frames;
    return frames;
}

bool journal_name(const char* name, char* out, int size) {
    return dos_name_with(name, JOURNAL_SUFFIX, out, static_cast<size_t>(size));
}

void journal_reset_state(RecordFile* file) {
    file->journal = RfJournalState{};
    file->journal.handle = -1;
    file->journal.applied_at = -1;
    file->held_blocks = nullptr;
    file->held_count = 0;
    file->held_new = 0;
    file->new_left_early = 0;
    file->batch_failure = 0;
    file->step_open = 0;
}

namespace {

// Everything a commit of `frames` frames needs before its first frame: the journal, a generation
// with room for it, its slots prepared, and the catalogue extended to block_extent (the spare
// blocks ahead of splits are zeros past the end of what is in use: writing them now touches
// nothing a reader relies on).
int16_t make_room(RecordFile* file, int32_t frames) {
    RfJournalState& j = file->journal;
    int16_t rc = ensure_journal(file);
    if (rc == RF_OK && frames > static_cast<int32_t>(j.frames)) rc = RF_IO_ERROR;  // larger than a region
    if (rc == RF_OK && (file->access_mode == RF_ACCESS_SHARED || j.generation == 0 ||
                        j.next_frame + frames > static_cast<int32_t>(j.frames)))
        rc = start_generation(file);
    if (rc == RF_OK) rc = prepare_slots(file, j.next_frame + frames);
    if (rc == RF_OK) rc = blk_extend_to(file->file_handle, file->block_extent);
    return rc;
}

// Writes the change's `frames` frames from slot j.next_frame on, every held block not placed
// ahead (rule 9) and then the header's commit frame, gathered into writes of JNL_STAGE_FRAMES;
// *chain ends as the last frame's checksum.
int16_t write_frames(RecordFile* file, int32_t frames, uint32_t* chain) {
    RfJournalState& j = file->journal;
    uint8_t* stage = engine().journal_stage;
    int staged = 0;
    int32_t slot = j.next_frame;
    int64_t stage_at = jnl_slot_offset(j.frames, j.region, slot);
    CacheBuffer* buf = file->held_blocks;
    while (buf != nullptr && buf->placed) buf = buf->held_next;
    j.frames_unsynced = 1;
    for (int32_t k = 0; k < frames; ++k, ++slot) {
        uint8_t* f = stage + staged * JNL_FRAME_SIZE;
        const bool header = k == frames - 1;
        if (header) {
            assert(buf == nullptr);
            uint8_t block[BLOCK_SIZE] = {};
            hdr_encode(hdr_from_handle(file), block);
            hdr_counts_encode(file, true, block + HDR_COUNTS);
            *chain = jnl_encode_frame(f, j.generation, static_cast<uint32_t>(slot), JNL_HEADER_FRAME, JNL_COMMIT, block,
                                      *chain);
        } else {
            *chain = jnl_encode_frame(f, j.generation, static_cast<uint32_t>(slot), buf->block, 0, buf->data, *chain);
            do buf = buf->held_next;
            while (buf != nullptr && buf->placed);
        }
        if (++staged == JNL_STAGE_FRAMES || header) {
            const int16_t rc = write_at(j.handle, stage_at, stage, staged * JNL_FRAME_SIZE);
            if (rc != RF_OK) return rc;
            stage_at += static_cast<int64_t>(staged) * JNL_FRAME_SIZE;
            staged = 0;
        }
    }
    return RF_OK;
}

// The commit point: the journal's data sync. When it fails the frames may or may not have reached
// the disk: breaking the chain at the change's first frame makes sure a later replay never finds
// it; if even that cannot be made durable, this handle refuses further changes (rule 8).
int16_t sync_frames(RecordFile* file) {
    RfJournalState& j = file->journal;
    if (dos_sync_data(j.handle) == 0) {
        j.frames_unsynced = 0;
        return RF_OK;
    }
    const int16_t rc = blk_io_failure();
    uint8_t zero[JNL_FRAME_HEAD] = {};
    const bool cancelled = dos_write_at(j.handle, jnl_slot_offset(j.frames, j.region, j.next_frame), zero,
                                        sizeof zero) == static_cast<int32_t>(sizeof zero) &&
                           dos_sync_data(j.handle) == 0;
    if (!cancelled) j.broken = 1;
    j.frames_unsynced = 0;  // nothing of the change is used: it is given up
    return rc;
}

}  // namespace

namespace {

// Whether the commit of what the handle holds writes its new blocks in place ahead of the journal
// (rule 9): when there are many (a catalogue sync buys a journal frame and a second write for each),
// or when the journal could not hold them.
bool new_ahead(const RecordFile* file) {
    if (file->new_left_early) return true;  // some are in place already: the sync must come
    return file->held_new > 0 && (file->held_new >= new_in_place_setting || file->held_count > journal_room(file));
}

// Rule 9: the change's new blocks in place, and the catalogue synced, before any frame of it is
// written. The number of blocks placed, or the failure (negative).
int32_t place_new_blocks(RecordFile* file) {
    int16_t rc = ensure_journal(file);  // a change that no journal can carry is refused first
    if (rc != RF_OK) return rc;
    const int32_t placed = cache_place_new(file, file->snapshot.next_free_block);
    if (placed < 0) return placed;
    if (dos_sync_data(file->file_handle) != 0) return blk_io_failure();
    return placed;
}

}  // namespace

int journal_frames(const RecordFile* file) {
    return file->held_count + 1 - (new_ahead(file) ? file->held_new : 0);
}

int16_t journal_commit(RecordFile* file) {
    if (file->held_count == 0 && !file->header_dirty) return RF_OK;
    RfJournalState& j = file->journal;
    // The counts this commit stores are the tree's, not a stale cache taken from the file.
    if (!j.broken && file->access_mode != RF_ACCESS_SHARED) pos_confirm_counts(file);
    int32_t frames = file->held_count + 1;
    int16_t rc = j.broken ? int16_t{RF_IO_ERROR} : int16_t{RF_OK};
    if (rc == RF_OK && new_ahead(file)) {
        const int32_t placed = place_new_blocks(file);
        if (placed < 0) rc = static_cast<int16_t>(placed);
        else frames -= placed;
        assert(placed < 0 || placed == file->held_new);
    }
    if (rc == RF_OK) rc = make_room(file, frames);
    uint32_t chain = j.chain;
    if (rc == RF_OK) {
        file->change_counter = static_cast<int32_t>(static_cast<uint32_t>(file->change_counter) + 1);
        rc = write_frames(file, frames, &chain);
        if (rc == RF_OK) rc = sync_frames(file);
    }
    if (rc != RF_OK) {
        j.frames_unsynced = 0;
        undo_change(file);
        return rc;
    }

    // Committed. The change stands whatever happens from here on: its blocks and header are
    // newer than the file until written in place (a failure there is kept in detail_status, and
    // what failed stays dirty, written back before it leaves the pool or at the next checkpoint).
    j.chain = chain;
    j.next_frame += frames;
    cache_unhold(file, true);
    j.header_unapplied = 1;
    j.catalogue_synced = 0;
    file->header_dirty = 0;
    file->file_extended = 0;
    file->detail_status = RF_OK;
    if (!apply_due(file)) return RF_OK;
    const int16_t applied = jnl_write_committed(file, JnlWhy::commit) == RF_OK ? int16_t{RF_OK} : blk_io_failure();
    file->detail_status = applied;
    // Another process finds the change in place; when something did not get there, whoever takes
    // the file lock next (this handle included) replays it from the journal first.
    if (file->access_mode == RF_ACCESS_SHARED && applied == RF_OK) j.seen_generation = j.generation;
    return RF_OK;
}

int16_t journal_checkpoint(RecordFile* file) {
    RfJournalState& j = file->journal;
    if (j.handle < 0 || j.generation == 0) return RF_OK;
    const int16_t rc = jnl_write_committed(file, JnlWhy::checkpoint);
    if (rc != RF_OK) return rc;
    // In shared access others may have started later generations, all of them in place by now.
    uint32_t done = j.generation;
    JnlRegions regions;
    if (file->access_mode == RF_ACCESS_SHARED && jnl_read_regions(j.handle, &regions) == RF_OK && regions.latest > done)
        done = regions.latest;
    record_checkpoint(file, done);
    return RF_OK;
}

int16_t journal_close(RecordFile* file) {
    RfJournalState& j = file->journal;
    if (j.handle < 0) return RF_OK;
    const int16_t rc = journal_checkpoint(file);
    if (rc != RF_OK) return rc;
    dos_close(j.handle);
    j.handle = -1;
    // An exclusive handle's journal has served its purpose once the catalogue is synced. The shared
    // openers' one stays for the others, until the last of them closes: everything in it is in
    // place and synced then (this handle holds the file lock, and took it after replaying what a
    // process that died left), and the next opener starts a new journal at generation 1.
    const bool remove = file->access_mode != RF_ACCESS_SHARED || last_opener(file);
    if (remove && !j.broken) {
        char name[RF_FILE_NAME_SIZE + 16];
        if (journal_name(file->file_name, name, sizeof name)) dos_delete(name);
    }
    journal_reset_state(file);
    return RF_OK;
}
