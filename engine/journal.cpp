// The journal's commit, checkpoint and file handling (layout and rules: engine/journal.h).
#include "engine/journal.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "engine/blk.h"
#include "engine/context.h"
#include "engine/hdr.h"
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
uint32_t first_generation_setting = 0;

// Status of a failed journal or catalogue write or sync: a full device says so.
int16_t failure_status() { return dos_disk_full() ? int16_t{RF_DISK_FULL} : int16_t{RF_IO_ERROR}; }

int16_t write_at(int16_t handle, int64_t offset, const uint8_t* bytes, int count) {
    while (count > 0) {
        const int chunk = count > 65024 ? 65024 : count;
        if (dos_write_at(handle, offset, bytes, static_cast<uint16_t>(chunk)) != chunk) return failure_status();
        offset += chunk;
        bytes += chunk;
        count -= chunk;
    }
    return RF_OK;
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

// Makes the journal of an exclusive handle, or opens (making it if need be) the one the shared
// openers use. Its name goes to disk with a sync of the directory.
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
    const bool shared = file->access_mode == RF_ACCESS_SHARED;
    DosSideState state = DOS_SIDE_MISSING;
    if (shared) {
        JnlFileInfo info;
        const int16_t h = dos_open_side(name, false, &state);
        if (h >= 0) {
            if (jnl_read_info(h, file->file_name, id, &info) == RF_OK) {
                j.handle = h;
                j.frames = info.frames;
                j.prepared_frames = static_cast<int32_t>((dos_file_size(h) - JNL_REGIONS_START) / JNL_FRAME_SIZE);
                if (j.prepared_frames < 0) j.prepared_frames = 0;
                return RF_OK;
            }
            dos_close(h);  // another file's, or damaged: made afresh below
        }
    } else {
        state = dos_side_state(name);
    }
    // Whatever else stands at the journal's name is not ours to replace or to write through.
    if (state == DOS_SIDE_NOT_REGULAR || state == DOS_SIDE_SYMLINK || state == DOS_SIDE_LINKED) {
        side_report(name, state, SIDE_CHANGES_REFUSED);
        return RF_UNSAFE_JOURNAL;
    }
    // A new file, never one that is still open somewhere: made whole under a name of this
    // process's own, then put in the place of any older journal, its name synced to disk.
    char fresh[RF_FILE_NAME_SIZE + 40];
    std::snprintf(fresh, sizeof fresh, "%s.%ld%s", name, static_cast<long>(getpid()), JOURNAL_NEW_SUFFIX);
    int16_t made = dos_create_side(fresh);
    if (made == DOS_FILE_EXISTS && dos_side_state(fresh) == DOS_SIDE_OK) {
        // Left by an earlier process of this number that stopped half-way.
        dos_delete(fresh);
        made = dos_create_side(fresh);
    }
    if (made < 0) return RF_IO_ERROR;
    uint8_t head[JNL_REGIONS_START];
    std::memset(head, 0, sizeof head);
    const uint32_t frames = static_cast<uint32_t>(region_frames_setting);
    jnl_header_bytes(head, file->file_name, id, frames);
    int16_t rc = write_at(made, 0, head, sizeof head);
    if (rc == RF_OK) {
        // Checked once more just before: something put there meanwhile stays where it is.
        state = dos_side_state(name);
        if (state == DOS_SIDE_NOT_REGULAR || state == DOS_SIDE_SYMLINK || state == DOS_SIDE_LINKED) {
            side_report(name, state, SIDE_CHANGES_REFUSED);
            rc = RF_UNSAFE_JOURNAL;
        }
    }
    if (rc == RF_OK && dos_rename(fresh, name) != 0) rc = RF_IO_ERROR;
    if (rc == RF_OK && dos_sync_directory(name) != 0) rc = RF_IO_ERROR;
    if (rc != RF_OK) {
        dos_close(made);
        dos_delete(fresh);
        return rc;
    }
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

// Writes the committed blocks still waiting for their place, then the header, without a sync.
// The header goes only after every block did: another process that finds the header's change
// counter in place takes the change as applied. 0 or the first failure.
int16_t write_in_place(RecordFile* file) {
    int16_t rc = cache_write_back(file);
    if (rc == RF_OK && file->journal.header_unapplied) {
        // A change still held is not committed: the catalogue gets the header as it found it.
        rc = jnl_write_header_in_place(file, file->held_count > 0);
        if (rc == RF_OK) file->journal.header_unapplied = 0;
    }
    file->journal.applied_at = now_ms();
    return rc;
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

// Writes everything committed in place, then has the catalogue synced. 0 or the first failure.
int16_t sync_catalogue(RecordFile* file) {
    int16_t rc = write_in_place(file);
    if (rc == RF_OK && dos_sync_data(file->file_handle) != 0) rc = failure_status();
    return rc;
}

// Records that generation `g` is durable in the catalogue (no sync: a lost record only means a
// replay that writes the same bytes again).
void write_checkpoint_record(int16_t handle, uint32_t g) {
    uint8_t sector[JNL_SECTOR];
    std::memset(sector, 0, sizeof sector);
    le_put32(sector, static_cast<int32_t>(g));
    le_put32(sector + 4, static_cast<int32_t>(checksum32(sector, 4, 0)));
    dos_write_at(handle, JNL_CHECKPOINT, sector, JNL_SECTOR);
}

// Starts the next generation in the region the current one does not use: the catalogue is synced
// first, since the new generation overwrites frames that were needed until then.
int16_t start_generation(RecordFile* file) {
    RfJournalState& j = file->journal;
    uint32_t latest = j.generation;
    int16_t latest_region = j.region;
    if (file->access_mode == RF_ACCESS_SHARED || j.generation == 0) {
        // Other openers may have grown the journal since this handle last looked.
        const int64_t size = dos_file_size(j.handle);
        const int32_t have = size > JNL_REGIONS_START ? static_cast<int32_t>((size - JNL_REGIONS_START) / JNL_FRAME_SIZE) : 0;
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
        const int16_t rc = sync_catalogue(file);
        if (rc != RF_OK) return rc;
        write_checkpoint_record(j.handle, latest);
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
    jnl_region_header_bytes(sector, j.generation, file->change_counter, j.salt, start);
    return write_at(j.handle, JNL_REGION_HEADER + JNL_SECTOR * j.region, sector, JNL_SECTOR);
}

// Extends the catalogue with zero blocks up to block_extent, skipping none: blocks of the change
// are written over them after the commit.
int16_t extend_catalogue(RecordFile* file) {
    const int64_t size = dos_file_size(file->file_handle);
    if (size < 0) return RF_IO_ERROR;
    int64_t have = size / BLOCK_SIZE - 1;
    if (have >= file->block_extent) return RF_OK;
    for (; have < file->block_extent; ++have)
        if (blk_write_direct(file->file_handle, static_cast<int16_t>(have), BLK_ZERO) != RF_OK) return failure_status();
    return RF_OK;
}

}  // namespace

int journal_room(const RecordFile* file) {
    const int frames = file->journal.handle >= 0 ? static_cast<int>(file->journal.frames) : region_frames_setting;
    return frames - 1;
}

void journal_set_first_generation(uint32_t generation) {
    first_generation_setting = generation > JNL_LAST_GENERATION ? JNL_LAST_GENERATION : generation;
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
    const size_t n = std::strlen(name);
    const size_t s = std::strlen(JOURNAL_SUFFIX);
    if (n + s + 1 > static_cast<size_t>(size)) return false;
    std::memcpy(out, name, n);
    std::memcpy(out + n, JOURNAL_SUFFIX, s + 1);
    return true;
}

void journal_reset_state(RecordFile* file) {
    file->journal = RfJournalState{};
    file->journal.handle = -1;
    file->journal.applied_at = -1;
    file->held_blocks = nullptr;
    file->held_count = 0;
    file->batch_failure = 0;
    file->step_open = 0;
}

int16_t journal_commit(RecordFile* file) {
    if (file->held_count == 0 && !file->header_dirty) return RF_OK;
    RfJournalState& j = file->journal;
    if (j.broken) {
        undo_change(file);
        return RF_IO_ERROR;
    }
    // The counts this commit stores are the tree's, not a stale cache taken from the file.
    if (file->access_mode != RF_ACCESS_SHARED) pos_confirm_counts(file);
    const int32_t frames = file->held_count + 1;
    int16_t rc = ensure_journal(file);
    if (rc == RF_OK && frames > static_cast<int32_t>(j.frames)) rc = RF_IO_ERROR;  // larger than a region
    if (rc == RF_OK && (file->access_mode == RF_ACCESS_SHARED || j.generation == 0 ||
                        j.next_frame + frames > static_cast<int32_t>(j.frames)))
        rc = start_generation(file);
    if (rc == RF_OK) rc = prepare_slots(file, j.next_frame + frames);
    // The spare blocks ahead of splits are zeros past the end of what is in use: writing them now
    // touches nothing a reader relies on.
    if (rc == RF_OK) rc = extend_catalogue(file);
    if (rc != RF_OK) {
        undo_change(file);
        return rc;
    }

    const int32_t first = j.next_frame;
    const uint32_t chain_before = j.chain;
    file->change_counter = static_cast<int32_t>(static_cast<uint32_t>(file->change_counter) + 1);
    uint8_t* stage = engine().journal_stage;
    int staged = 0;
    int32_t slot = first;
    int64_t stage_at = jnl_slot_offset(j.frames, j.region, slot);
    uint32_t chain = j.chain;
    CacheBuffer* buf = file->held_blocks;
    for (int32_t k = 0; k < frames && rc == RF_OK; ++k) {
        uint8_t* f = stage + staged * JNL_FRAME_SIZE;
        const bool header = k == frames - 1;
        if (header) {
            uint8_t block[BLOCK_SIZE];
            std::memset(block, 0, sizeof block);
            hdr_encode(hdr_from_handle(file), block);
            hdr_counts_encode(file, true, block + HDR_COUNTS);
            chain = jnl_frame_bytes(f, j.generation, static_cast<uint32_t>(slot), JNL_HEADER_FRAME, JNL_COMMIT, block, chain);
        } else {
            chain = jnl_frame_bytes(f, j.generation, static_cast<uint32_t>(slot), buf->block, 0, buf->data, chain);
            buf = buf->held_next;
        }
        ++staged;
        ++slot;
        if (staged == JNL_STAGE_FRAMES || header) {
            rc = write_at(j.handle, stage_at, stage, staged * JNL_FRAME_SIZE);
            stage_at += static_cast<int64_t>(staged) * JNL_FRAME_SIZE;
            staged = 0;
        }
    }
    if (rc == RF_OK && dos_sync_data(j.handle) != 0) {
        rc = failure_status();
        // The frames may or may not have reached the disk. Breaking the chain at the change's
        // first frame makes sure a later replay never finds it; if even that cannot be made
        // durable, this handle refuses further changes.
        uint8_t zero[JNL_FRAME_HEAD];
        std::memset(zero, 0, sizeof zero);
        const bool cancelled = dos_write_at(j.handle, jnl_slot_offset(j.frames, j.region, first), zero, sizeof zero) ==
                                   static_cast<int32_t>(sizeof zero) &&
                               dos_sync_data(j.handle) == 0;
        if (!cancelled) j.broken = 1;
    }
    if (rc != RF_OK) {
        j.chain = chain_before;
        undo_change(file);
        return rc;
    }

    // Committed. The change stands whatever happens from here on: its blocks and header are
    // newer than the file until written in place (a failure there is kept in detail_status, and
    // what failed stays dirty, written back before it leaves the pool or at the next checkpoint).
    j.chain = chain;
    j.next_frame = slot;
    cache_unhold(file, true);
    j.header_unapplied = 1;
    file->header_dirty = 0;
    file->file_extended = 0;
    file->detail_status = RF_OK;
    if (!apply_due(file)) return RF_OK;
    const int16_t applied = write_in_place(file) == RF_OK ? int16_t{RF_OK} : failure_status();
    file->detail_status = applied;
    // Another process finds the change in place; when something did not get there, whoever takes
    // the file lock next (this handle included) replays it from the journal first.
    if (file->access_mode == RF_ACCESS_SHARED && applied == RF_OK) j.seen_generation = j.generation;
    return RF_OK;
}

int16_t journal_checkpoint(RecordFile* file) {
    RfJournalState& j = file->journal;
    if (j.handle < 0 || j.generation == 0) return RF_OK;
    const int16_t rc = sync_catalogue(file);
    if (rc != RF_OK) return rc;
    // In shared access others may have started later generations, all of them in place by now.
    uint32_t done = j.generation;
    JnlRegions regions;
    if (file->access_mode == RF_ACCESS_SHARED && jnl_read_regions(j.handle, &regions) == RF_OK && regions.latest > done)
        done = regions.latest;
    write_checkpoint_record(j.handle, done);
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
