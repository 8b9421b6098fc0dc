// Reading the journal back: its header, its regions and frames, and the replay of committed
// changes into the catalogue after a crash (layout and rules: engine/journal.h).
#include <cstring>

#include "engine/blk.h"
#include "engine/context.h"
#include "engine/hdr.h"
#include "engine/journal_internal.h"
#include "engine/le.h"
#include "engine/undo.h"
#include "engine/side_report.h"
#include "platform/dos/dos.h"

namespace {

const char* base_name(const char* name) {
    const char* slash = std::strrchr(name, '/');
    return slash == nullptr ? name : slash + 1;
}

// Whether the catalogue's header bytes `now` can be the header bytes `h` this engine wrote (in a
// commit, or found when a generation started): the header fields equal, and the record counts
// equal too or sealed for that counter (a catalogue synced while a change was held carries the
// header the change found with its counts not known, engine/journal.cpp).
bool header_could_be(const uint8_t* now, const uint8_t* h) {
    return std::memcmp(now, h, HEADER_SIZE) == 0 &&
           (std::memcmp(now + HEADER_SIZE, h + HEADER_SIZE, HDR_STORED_SIZE - HEADER_SIZE) == 0 ||
            hdr_counts_sealed(now));
}

// The frames of the latest generation up to its last commit.
struct Scan {
    int32_t committed;        // frames up to and including the last commit frame
    int32_t last_counter;     // the change counter that commit left
    uint8_t header[HDR_STORED_SIZE];
    const uint8_t* now;       // the catalogue's header bytes, or nullptr
    bool now_committed;       // `now` can be the header of a committed change of the generation
};

// Walks region `region`'s valid frames of `generation`; calls `frame` for each committed one when
// `frame` is given (replay), else only counts.
template <typename OnFrame>
int16_t walk(int16_t handle, uint32_t frames, int region, uint32_t generation, uint32_t salt, Scan* scan,
             OnFrame on_frame) {
    scan->committed = 0;
    bool matched = false;
    uint8_t* stage = engine().journal_stage;
    uint32_t chain = salt;
    int32_t slot = 0;
    int32_t valid = 0;
    bool more = true;
    // First pass: find how far the valid frames go and where the last commit is.
    while (more && slot < static_cast<int32_t>(frames)) {
        int32_t n = static_cast<int32_t>(frames) - slot;
        if (n > JNL_STAGE_FRAMES) n = JNL_STAGE_FRAMES;
        const int32_t got = dos_read_at(handle, jnl_slot_offset(frames, region, slot), stage,
                                        static_cast<uint16_t>(n * JNL_FRAME_SIZE));
        if (got < 0) return RF_IO_ERROR;
        const int32_t whole = got / JNL_FRAME_SIZE;
        for (int32_t k = 0; k < whole; ++k) {
            const uint8_t* f = stage + k * JNL_FRAME_SIZE;
            if (static_cast<uint32_t>(le_get32(f)) != generation ||
                static_cast<uint32_t>(le_get32(f + 4)) != static_cast<uint32_t>(slot + k)) {
                more = false;
                break;
            }
            uint8_t head[JNL_FRAME_HEAD];
            std::memcpy(head, f, sizeof head);
            const uint32_t stored = static_cast<uint32_t>(le_get32(f + 16));
            uint32_t sum = checksum32(f, 16, chain);
            sum = checksum32(f + JNL_FRAME_HEAD, BLOCK_SIZE, sum);
            if (sum != stored) {
                more = false;
                break;
            }
            chain = sum;
            ++valid;
            const int16_t block = le_get16(f + 8);
            const uint16_t flags = static_cast<uint16_t>(le_get16(f + 10));
            if (block == JNL_HEADER_FRAME && (flags & JNL_COMMIT)) {
                scan->committed = valid;
                std::memcpy(scan->header, f + JNL_FRAME_HEAD, HDR_STORED_SIZE);
                scan->last_counter = le_get32(f + JNL_FRAME_HEAD + HDR_CHANGE_COUNTER);
                if (scan->now != nullptr && header_could_be(scan->now, f + JNL_FRAME_HEAD)) matched = true;
                scan->now_committed = matched;
            }
        }
        if (whole < n) more = false;
        slot += whole;
    }
    // Second pass, replay: every committed frame in order, later images of a block over earlier.
    for (slot = 0; slot < scan->committed;) {
        int32_t n = scan->committed - slot;
        if (n > JNL_STAGE_FRAMES) n = JNL_STAGE_FRAMES;
        if (dos_read_at(handle, jnl_slot_offset(frames, region, slot), stage, static_cast<uint16_t>(n * JNL_FRAME_SIZE)) !=
            n * JNL_FRAME_SIZE)
            return RF_IO_ERROR;
        for (int32_t k = 0; k < n; ++k) {
            const uint8_t* f = stage + k * JNL_FRAME_SIZE;
            const int16_t rc = on_frame(le_get16(f + 8), f + JNL_FRAME_HEAD);
            if (rc != RF_OK) return rc;
        }
        slot += n;
    }
    return RF_OK;
}

int16_t failure_status() { return dos_disk_full() ? int16_t{RF_DISK_FULL} : int16_t{RF_IO_ERROR}; }

}  // namespace

int64_t jnl_slot_offset(uint32_t frames, int region, int32_t slot) {
    return JNL_REGIONS_START + (static_cast<int64_t>(region) * frames + slot) * JNL_FRAME_SIZE;
}

void jnl_header_bytes(uint8_t* sector, const char* catalogue_name, const uint8_t* id, uint32_t frames) {
    std::memset(sector, 0, JNL_SECTOR);
    std::memcpy(sector, JNL_MAGIC, JNL_MAGIC_SIZE);
    le_put16(sector + 8, static_cast<int16_t>(JNL_VERSION));
    le_put16(sector + 10, static_cast<int16_t>(JNL_FRAME_SIZE));
    le_put32(sector + 12, static_cast<int32_t>(frames));
    std::memcpy(sector + JNL_INFO_ID, id, HDR_ID_SIZE);
    const char* base = base_name(catalogue_name);
    size_t n = std::strlen(base);
    if (n > JNL_NAME_MAX) n = JNL_NAME_MAX;
    le_put16(sector + JNL_INFO_NAME_LENGTH, static_cast<int16_t>(n));
    std::memcpy(sector + JNL_INFO_NAME, base, n);
    le_put32(sector + JNL_HEADER_CHECKSUM, static_cast<int32_t>(checksum32(sector, JNL_HEADER_CHECKSUM, 0)));
}

uint32_t jnl_frame_bytes(uint8_t* f, uint32_t generation, uint32_t sequence, int16_t block, uint16_t flags,
                         const uint8_t* data, uint32_t seed) {
    std::memset(f, 0, JNL_FRAME_HEAD);
    le_put32(f, static_cast<int32_t>(generation));
    le_put32(f + 4, static_cast<int32_t>(sequence));
    le_put16(f + 8, block);
    le_put16(f + 10, static_cast<int16_t>(flags));
    std::memcpy(f + JNL_FRAME_HEAD, data, BLOCK_SIZE);
    uint32_t sum = checksum32(f, 16, seed);
    sum = checksum32(f + JNL_FRAME_HEAD, BLOCK_SIZE, sum);
    le_put32(f + 16, static_cast<int32_t>(sum));
    return sum;
}

int16_t jnl_write_header_in_place(RecordFile* file, bool in_flight) {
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
    return dos_write_at(file->file_handle, 0, bytes, HDR_STORED_SIZE) == HDR_STORED_SIZE ? int16_t{RF_OK} : failure_status();
}

void jnl_region_header_bytes(uint8_t* sector, uint32_t generation, int32_t base, uint32_t salt, const uint8_t* start) {
    std::memset(sector, 0, JNL_SECTOR);
    le_put32(sector + 0, static_cast<int32_t>(generation));
    le_put32(sector + 4, base);
    le_put32(sector + 8, static_cast<int32_t>(salt));
    std::memcpy(sector + JNL_REGION_START_HEADER, start, HDR_STORED_SIZE);
    le_put32(sector + JNL_REGION_CHECKSUM, static_cast<int32_t>(checksum32(sector, JNL_REGION_CHECKSUM, 0)));
}

int16_t jnl_catalogue_id(int16_t catalogue, uint8_t* id) {
    std::memset(id, 0, HDR_ID_SIZE);
    const int32_t got = dos_read_at(catalogue, HDR_CATALOGUE_ID, id, HDR_ID_SIZE);
    if (got < 0) return RF_IO_ERROR;
    if (got != HDR_ID_SIZE) std::memset(id, 0, HDR_ID_SIZE);
    return RF_OK;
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
        rc = failure_status();
        std::memset(id, 0, HDR_ID_SIZE);
        return rc;
    }
    return RF_OK;
}

int16_t jnl_read_info(int16_t handle, const char* catalogue_name, const uint8_t* id, JnlFileInfo* info) {
    uint8_t sector[JNL_SECTOR];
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
    if (got != static_cast<int32_t>(sizeof bytes)) std::memset(bytes + (got > 0 ? got : 0), 0, sizeof bytes - (got > 0 ? got : 0));
    for (int k = 0; k < 2; ++k) {
        const uint8_t* s = bytes + k * JNL_SECTOR;
        const uint32_t g = static_cast<uint32_t>(le_get32(s));
        if (g == 0 || g > JNL_LAST_GENERATION ||
            static_cast<uint32_t>(le_get32(s + JNL_REGION_CHECKSUM)) != checksum32(s, JNL_REGION_CHECKSUM, 0))
            continue;
        r->generation[k] = g;
        r->base[k] = le_get32(s + 4);
        r->salt[k] = static_cast<uint32_t>(le_get32(s + 8));
        std::memcpy(r->start[k], s + JNL_REGION_START_HEADER, HDR_STORED_SIZE);
        if (g > r->latest) {
            r->latest = g;
            r->latest_region = static_cast<int16_t>(k);
        }
    }
    const uint8_t* c = bytes + 2 * JNL_SECTOR;
    if (static_cast<uint32_t>(le_get32(c + 4)) == checksum32(c, 4, 0)) r->checkpoint = static_cast<uint32_t>(le_get32(c));
    return RF_OK;
}

int16_t journal_recover(RecordFile* file, const char* name, bool at_open) {
    RfJournalState& j = file->journal;
    char jname[RF_FILE_NAME_SIZE + 16];
    if (!journal_name(name, jname, sizeof jname)) return RF_OK;
    int16_t handle = j.handle;
    const bool own = handle < 0;
    if (own) {
        DosSideState state;
        handle = dos_open_side(jname, file->read_only != 0, &state);
        if (handle < 0) {
            if (state == DOS_SIDE_MISSING) return RF_OK;
            if (state == DOS_SIDE_FAILED) return RF_IO_ERROR;
            // Not a file of ours: the catalogue opens without it (a change then refuses to begin).
            side_report(jname, state, SIDE_LEFT_ALONE);
            return RF_OK;
        }
    }
    bool keep = false;
    auto finish = [&](int16_t rc) {
        if (own && !keep) dos_close(handle);
        return rc;
    };
    auto found = [&](RfJournalFound verdict, int16_t rc) {
        file->journal_found = verdict;
        return finish(rc);
    };
    // Rule 1: the catalogue's header, with the identity after it.
    uint8_t now[HDR_STORED_SIZE + HDR_ID_SIZE];
    const int32_t got = dos_read_at(file->file_handle, 0, now, sizeof now);
    if (got < 0) return finish(RF_IO_ERROR);
    FileHeader current;
    // Not a catalogue: the open reports it; nothing is written into it.
    if (got < HEADER_SIZE || !hdr_decode(now, &current)) return finish(RF_OK);
    if (got < static_cast<int32_t>(sizeof now)) std::memset(now + got, 0, sizeof now - static_cast<size_t>(got));
    // Rule 2: this catalogue's journal.
    JnlFileInfo info;
    int16_t rc = jnl_read_info(handle, name, now + HDR_CATALOGUE_ID, &info);
    if (rc == RF_BAD_HEADER) return found(info.verdict, RF_OK);
    if (rc != RF_OK) return finish(rc);
    if (own && file->access_mode == RF_ACCESS_SHARED && !file->read_only && rf_is_open(file)) {
        // A shared handle looks at the journal each time it takes the file lock: it stays open.
        keep = true;
        j.handle = handle;
        j.frames = info.frames;
        const int64_t size = dos_file_size(handle);
        j.prepared_frames = size > JNL_REGIONS_START ? static_cast<int32_t>((size - JNL_REGIONS_START) / JNL_FRAME_SIZE) : 0;
    }
    JnlRegions regions;
    rc = jnl_read_regions(handle, &regions);
    if (rc != RF_OK) return finish(rc);
    const uint32_t g = regions.latest;
    if (g == 0 || regions.checkpoint >= g || (file->access_mode == RF_ACCESS_SHARED && j.seen_generation == g))
        return finish(RF_OK);
    const int region = regions.latest_region;

    Scan scan{};
    scan.now = now;
    rc = walk(handle, info.frames, region, g, regions.salt[region], &scan, [](int16_t, const uint8_t*) { return int16_t{RF_OK}; });
    if (rc != RF_OK) return finish(rc);
    if (scan.committed == 0) return finish(RF_OK);

    // Rule 3: the catalogue is in a state this generation can have left, from its start to its
    // last commit. Anything else was written since by somebody who did not know the journal.
    if (!scan.now_committed && !header_could_be(now, regions.start[region])) return found(RF_JOURNAL_OLDER, RF_OK);
    // A process that holds the file in shared access and died after its commit, before all its
    // blocks reached their place, left the header behind; its header is written last.
    if (!at_open && std::memcmp(now, scan.header, HEADER_SIZE) == 0) {
        j.seen_generation = g;
        return finish(RF_OK);
    }
    // Rule 4.
    if (file->read_only) return found(RF_JOURNAL_PENDING, RF_NEEDS_RECOVERY);

    const int16_t catalogue = file->file_handle;
    rc = walk(handle, info.frames, region, g, regions.salt[region], &scan, [&](int16_t block, const uint8_t* data) {
        if (block == JNL_HEADER_FRAME)
            return dos_write_at(catalogue, 0, data, HDR_STORED_SIZE) == HDR_STORED_SIZE ? int16_t{RF_OK} : failure_status();
        if (block < 0 || block > MAX_BLOCK_NUMBER) return int16_t{RF_OK};
        return blk_write_direct(catalogue, block, data) == RF_OK ? int16_t{RF_OK} : failure_status();
    });
    if (rc != RF_OK) return finish(rc);
    // The spare blocks the header counts must be in the file, whatever the crash took.
    FileHeader last;
    hdr_decode(scan.header, &last);
    const int64_t size = dos_file_size(catalogue);
    for (int64_t have = size / BLOCK_SIZE - 1; have < last.block_extent && have < MAX_BLOCK_NUMBER + 1; ++have)
        if (blk_write_direct(catalogue, static_cast<int16_t>(have), BLK_ZERO) != RF_OK) return finish(failure_status());
    if (dos_sync_data(catalogue) != 0) return finish(failure_status());
    cache_forget(catalogue);
    uint8_t sector[JNL_SECTOR];
    std::memset(sector, 0, sizeof sector);
    le_put32(sector, static_cast<int32_t>(g));
    le_put32(sector + 4, static_cast<int32_t>(checksum32(sector, 4, 0)));
    dos_write_at(handle, JNL_CHECKPOINT, sector, JNL_SECTOR);
    if (file->access_mode == RF_ACCESS_SHARED) {
        j.seen_generation = g;
        return found(RF_JOURNAL_APPLIED, RF_OK);
    }
    // Exclusive: the journal has served its purpose; the next change makes a new one.
    const int16_t rc_close = found(RF_JOURNAL_APPLIED, RF_OK);
    if (own) dos_delete(jname);
    return rc_close;
}

const char* rf_journal_note(const RecordFile* file) {
    switch (file->journal_found) {
        case RF_JOURNAL_FOREIGN: return "a journal beside it belongs to another file; left alone";
        case RF_JOURNAL_OLDER: return "a journal beside it is older than the catalogue; left alone";
        case RF_JOURNAL_OLD_LAYOUT: return "a journal beside it was written by an older version; left alone";
        default: return "";
    }
}
