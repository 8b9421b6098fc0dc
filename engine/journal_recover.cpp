// The journal's reader: recovery, which reads the latest generation in two passes (how far its
// committed frames go, then their replay into the catalogue) under the rules of replay
// (engine/journal.h; the bytes: engine/journal_format.h).
#include <cstring>

#include "engine/blk.h"
#include "engine/context.h"
#include "engine/hdr.h"
#include "engine/journal.h"
#include "engine/journal_internal.h"
#include "engine/le.h"
#include "engine/undo.h"
#include "engine/side_report.h"
#include "platform/dos/dos.h"

namespace {

// Whether the catalogue's header bytes `now` can be the header bytes `h` this engine wrote (in a
// commit, or found when a generation started): the header fields equal, and the record counts
// equal too or sealed for that counter (a catalogue synced while a change was held carries the
// header the change found with its counts not known, engine/journal.cpp).
bool header_could_be(const uint8_t* now, const uint8_t* h) {
    return std::memcmp(now, h, HEADER_SIZE) == 0 &&
           (std::memcmp(now + HEADER_SIZE, h + HEADER_SIZE, HDR_STORED_SIZE - HEADER_SIZE) == 0 ||
            hdr_counts_sealed(now));
}

// Pass 1 over the latest generation's frames: how far its committed frames go, the header its
// last commit left, and whether the catalogue's header `now` is one of its commits' headers.
struct Scan {
    int32_t committed = 0;       // frames up to and including the last commit frame
    uint8_t header[HDR_STORED_SIZE] = {};
    bool now_committed = false;  // `now` can be the header of a committed change of the generation
};

int16_t scan_frames(int16_t handle, const JnlFileInfo& info, const JnlRegions& r, const uint8_t* now, Scan* scan) {
    const int region = r.latest_region;
    const int32_t frames = static_cast<int32_t>(info.frames);
    uint8_t* stage = engine().journal_stage;
    uint32_t chain = r.salt[region];
    for (int32_t slot = 0; slot < frames;) {
        const int32_t n = frames - slot > JNL_STAGE_FRAMES ? JNL_STAGE_FRAMES : frames - slot;
        const int32_t got = dos_read_at(handle, jnl_slot_offset(info.frames, region, slot), stage,
                                        static_cast<uint16_t>(n * JNL_FRAME_SIZE));
        if (got < 0) return RF_IO_ERROR;
        const int32_t whole = got / JNL_FRAME_SIZE;
        for (int32_t k = 0; k < whole; ++k, ++slot) {
            JnlFrame frame;
            // A torn, half-written or older frame ends the valid ones.
            if (!jnl_decode_frame(stage + k * JNL_FRAME_SIZE, r.latest, static_cast<uint32_t>(slot), chain, &frame))
                return RF_OK;
            chain = frame.checksum;
            if (frame.block != JNL_HEADER_FRAME || !(frame.flags & JNL_COMMIT)) continue;
            scan->committed = slot + 1;
            std::memcpy(scan->header, frame.data, HDR_STORED_SIZE);
            if (header_could_be(now, frame.data)) scan->now_committed = true;
        }
        if (whole < n) return RF_OK;
    }
    return RF_OK;
}

// Pass 2: every committed frame in order into the catalogue (later images of a block over earlier
// ones, each change's header after its blocks), then the spare blocks the last header counts, and
// a sync.
int16_t replay_frames(int16_t handle, const JnlFileInfo& info, const JnlRegions& r, const Scan& scan,
                      int16_t catalogue) {
    uint8_t* stage = engine().journal_stage;
    for (int32_t slot = 0; slot < scan.committed;) {
        const int32_t n = scan.committed - slot > JNL_STAGE_FRAMES ? JNL_STAGE_FRAMES : scan.committed - slot;
        if (!dos_read_all_at(handle, jnl_slot_offset(info.frames, r.latest_region, slot), stage,
                             static_cast<size_t>(n) * JNL_FRAME_SIZE))
            return RF_IO_ERROR;
        for (int32_t k = 0; k < n; ++k) {
            JnlFrame frame;
            const uint8_t* f = stage + k * JNL_FRAME_SIZE;
            frame.block = le_get16(f + 8);
            frame.data = f + JNL_FRAME_HEAD;
            const int16_t rc = jnl_replay_frame(catalogue, frame);
            if (rc != RF_OK) return rc;
        }
        slot += n;
    }
    FileHeader last;
    hdr_decode(scan.header, &last);
    const int16_t rc = blk_extend_to(catalogue, last.block_extent);
    if (rc != RF_OK) return rc;
    return dos_sync_data(catalogue) == 0 ? int16_t{RF_OK} : blk_io_failure();
}

// The journal of the catalogue `name`, opened (or the one the handle keeps): its handle, -1 with
// *rc 0 when there is none to look at, -1 with *rc the failure.
int16_t open_journal(RecordFile* file, const char* jname, int16_t* rc) {
    *rc = RF_OK;
    if (file->journal.handle >= 0) return file->journal.handle;
    DosSideState state;
    const int16_t handle = dos_open_side(jname, file->read_only != 0, &state);
    if (handle >= 0) return handle;
    if (state == DOS_SIDE_FAILED) *rc = RF_IO_ERROR;
    // Not a file of ours: the catalogue opens without it (a change then refuses to begin).
    else if (state != DOS_SIDE_MISSING) side_report(jname, state, SIDE_LEFT_ALONE);
    return -1;
}

}  // namespace

int16_t jnl_catalogue_id(int16_t catalogue, uint8_t* id) {
    std::memset(id, 0, HDR_ID_SIZE);
    const int32_t got = dos_read_at(catalogue, HDR_CATALOGUE_ID, id, HDR_ID_SIZE);
    if (got < 0) return RF_IO_ERROR;
    if (got != HDR_ID_SIZE) std::memset(id, 0, HDR_ID_SIZE);
    return RF_OK;
}

namespace {

// Where a recovery stands once it found the journal and the catalogue's header (rules of replay 1
// and 2 passed): the generation to look at, or nothing to do.
struct Found {
    int16_t handle;
    JnlFileInfo info;
    JnlRegions regions;
    uint8_t now[HDR_STORED_SIZE + HDR_ID_SIZE];  // the catalogue's header and identity
};

// Replay 1 and 2: the catalogue's header read (0 with *usable false when the file is no
// catalogue), the journal checked to be this catalogue's, and its regions read.
int16_t read_found(RecordFile* file, const char* name, Found* f, bool* usable) {
    *usable = false;
    const int32_t got = dos_read_at(file->file_handle, 0, f->now, sizeof f->now);
    if (got < 0) return RF_IO_ERROR;
    FileHeader current;
    // Not a catalogue: the open reports it; nothing is written into it.
    if (got < HEADER_SIZE || !hdr_decode(f->now, &current)) return RF_OK;
    if (got < static_cast<int32_t>(sizeof f->now)) std::memset(f->now + got, 0, sizeof f->now - static_cast<size_t>(got));
    const int16_t rc = jnl_read_info(f->handle, name, f->now + HDR_CATALOGUE_ID, &f->info);
    if (rc == RF_BAD_HEADER) {
        file->journal_found = f->info.verdict;
        return RF_OK;
    }
    if (rc != RF_OK) return rc;
    *usable = true;
    return RF_OK;
}

// Replay 3 and 4, and the replay itself, for the latest generation of a journal found to
// be this catalogue's.
int16_t recover_generation(RecordFile* file, const Found& f, bool at_open) {
    RfJournalState& j = file->journal;
    const uint32_t g = f.regions.latest;
    Scan scan;
    int16_t rc = scan_frames(f.handle, f.info, f.regions, f.now, &scan);
    if (rc != RF_OK || scan.committed == 0) return rc;
    // Replay 3: the catalogue is in a state this generation can have left, from its start to its
    // last commit. Anything else was written since by somebody who did not know the journal.
    if (!scan.now_committed && !header_could_be(f.now, f.regions.start[f.regions.latest_region])) {
        file->journal_found = RF_JOURNAL_OLDER;
        return RF_OK;
    }
    // A process that holds the file in shared access and died after its commit, before all its
    // blocks reached their place, left the header behind; its header is written last (rule 3 of
    // the protocol). So a header in place means the change is whole, under the file lock: at
    // every lock, and at the open of a handle that only reads in shared access while writers hold
    // slots, alive, their committed changes standing in the file (at any other open the file may
    // come from a machine that stopped before all it was told to write reached the disk).
    const bool beside_writers = file->read_only && file->access_mode == RF_ACCESS_SHARED &&
                                dos_lock_test(file->file_handle, HDR_SLOT_BYTES, HDR_SLOTS) == 1;
    if ((!at_open || beside_writers) && std::memcmp(f.now, scan.header, HEADER_SIZE) == 0) {
        j.seen_generation = g;
        return RF_OK;
    }
    // Replay 4.
    if (file->read_only) {
        file->journal_found = RF_JOURNAL_PENDING;
        return RF_NEEDS_RECOVERY;
    }
    rc = replay_frames(f.handle, f.info, f.regions, scan, file->file_handle);
    if (rc != RF_OK) return rc;
    cache_forget(file->file_handle);
    jnl_write_checkpoint(f.handle, g);
    file->journal_found = RF_JOURNAL_APPLIED;
    if (file->access_mode == RF_ACCESS_SHARED) j.seen_generation = g;
    return RF_OK;
}

}  // namespace

int16_t journal_recover(RecordFile* file, const char* name, bool at_open) {
    RfJournalState& j = file->journal;
    char jname[RF_FILE_NAME_SIZE + 16];
    if (!journal_name(name, jname, sizeof jname)) return RF_OK;
    Found f;
    int16_t rc;
    f.handle = open_journal(file, jname, &rc);
    if (f.handle < 0) return rc;
    const bool own = j.handle < 0;
    bool usable;
    rc = read_found(file, name, &f, &usable);
    if (rc == RF_OK && usable) rc = jnl_read_regions(f.handle, &f.regions);
    if (rc == RF_OK && usable && own && file->access_mode == RF_ACCESS_SHARED && !file->read_only && rf_is_open(file)) {
        // A shared handle looks at the journal each time it takes the file lock: it stays open.
        j.handle = f.handle;
        j.frames = f.info.frames;
        j.prepared_frames = jnl_slots_in(dos_file_size(f.handle));
    }
    const uint32_t g = f.regions.latest;
    const bool to_do = rc == RF_OK && usable && g != 0 && f.regions.checkpoint < g &&
                       !(file->access_mode == RF_ACCESS_SHARED && j.seen_generation == g);
    if (to_do) rc = recover_generation(file, f, at_open);
    const bool applied = to_do && rc == RF_OK && file->journal_found == RF_JOURNAL_APPLIED;
    if (own && j.handle != f.handle) dos_close(f.handle);
    // Exclusive: a journal applied has served its purpose; the next change makes a new one.
    if (applied && own && file->access_mode != RF_ACCESS_SHARED) dos_delete(jname);
    return rc;
}

const char* rf_journal_note(const RecordFile* file) {
    switch (file->journal_found) {
        case RF_JOURNAL_FOREIGN: return "a journal beside it belongs to another file; left alone";
        case RF_JOURNAL_OLDER: return "a journal beside it is older than the catalogue; left alone";
        case RF_JOURNAL_OLD_LAYOUT: return "a journal beside it was written by an older version; left alone";
        default: return "";
    }
}
