// Saving position summaries beside a closed catalogue and taking them back (layout and rules:
// engine/pos_file.h).
#include "engine/pos_file.h"

#include <cstring>
#include <vector>

#include "engine/context.h"
#include "engine/hdr.h"
#include "engine/checksum.h"
#include "engine/le.h"
#include "engine/side_report.h"
#include "platform/dos/dos.h"

namespace {

// Puts the stamp of the catalogue's file into the header `h`, then the header's checksum.
void put_stamp(uint8_t* h, const DosFileStamp& stamp) {
    le_put64(h + 28, static_cast<int64_t>(stamp.device));
    le_put64(h + 36, static_cast<int64_t>(stamp.number));
    le_put64(h + 44, stamp.size);
    le_put64(h + 52, stamp.changed_ns);
    // The checksum covers bytes 0 to 59, so it must come after the four stamp fields. It also
    // seeds the summaries' checksums, which ties each summary to this exact header.
    le_put32(h + POS_FILE_HEADER_CHECKSUM, static_cast<int32_t>(checksum32(h, POS_FILE_HEADER_CHECKSUM, POS_FILE_SEED)));
}

// The header's bytes for the catalogue as `file` has it, with the stamp of its file and the
// checksum.
void header_bytes(const RecordFile* file, int16_t summaries, const DosFileStamp& stamp, uint8_t* h) {
    // Zeroing first settles bytes 26 and 27, which no field fills; the readers compare all 64
    // bytes, so none may be left to chance.
    std::memset(h, 0, POS_FILE_HEADER);
    std::memcpy(h, POS_FILE_MAGIC, POS_FILE_MAGIC_SIZE);
    le_put16(h + 8, static_cast<int16_t>(POS_FILE_VERSION));
    le_put16(h + 10, summaries);
    le_put32(h + 12, file->change_counter);
    le_put32(h + 16, file->next_record);
    le_put16(h + 20, file->root_block);
    le_put16(h + 22, file->tree_height);
    le_put16(h + 24, file->next_free_block);
    put_stamp(h, stamp);
}


// Checks one summary's leaves and takes them into `s`.
bool take_leaves(RecordFile* file, int16_t index, const uint8_t* leaves, int32_t count, PosSummary& s) {
    for (int32_t j = 0; j < count; ++j) {
        const int16_t block = le_get16(leaves + 4 * j);
        // The block number is about to index `s.at`, so its range is checked before the lookup
        // below, against both the catalogue's blocks in use and the table's size.
        if (block < 0 || block >= file->next_free_block || block >= POS_MAX_LEAVES) return false;
        // This relies on the caller having set the whole of `s.at` to -1. A refusal part-way
        // leaves `s` half filled, which a walk then overwrites from leaf 0.
        if (s.at[block] != -1) return false;  // twice in the run
        const int16_t records = le_get16(leaves + 4 * j + 2);
        if (records < 0 || records > HDR_MAX_RECORDS_PER_BLOCK) return false;
        s.block[j] = block;
        s.count[j] = records;
        s.at[block] = static_cast<int16_t>(j);
    }
    s.leaves = count;
    // No running totals come from the file; zero makes the first lookup compute `before` from the
    // counts taken here.
    s.prefix_valid = 0;
    int64_t total = 0;
    for (int32_t j = 0; j < count; ++j) total += s.count[j];
    // Only a summary that adds up to the index's stored count is taken.
    const int32_t known = file->index_count[index];
    // Counts of 40, 38 and 22 are taken only if the stored count is 100; a negative stored count
    // matches nothing, so the summary is refused.
    return known >= 0 && total == known;
}

}  // namespace

void pos_file_delete(const char* name) {
    char path[RF_FILE_NAME_SIZE + 24];
    if (dos_name_with(name, POS_FILE_SUFFIX, path, sizeof path)) dos_delete(path);
    if (dos_name_with(name, POS_FILE_NEW_SUFFIX, path, sizeof path)) dos_delete(path);
}

void pos_file_image(const RecordFile* file, PosFileImage* image) {
    // Cleared before the early returns below, so that an image used before cannot carry old bytes
    // into pos_file_write.
    image->bytes.clear();
    const PosState& state = engine().positions;
    // Until the state is ready the `owner` fields have not been set to -1, so they cannot be
    // compared with a handle.
    if (!state.ready) return;
    int16_t summaries = 0;
    for (const PosSummary& s : state.summaries)
        if (s.owner == file->file_handle && s.leaves > 0) ++summaries;
    if (summaries == 0) return;
    // The header waits for the stamp of the closed file; what it says of the catalogue is known now.
    std::vector<uint8_t>& bytes = image->bytes;
    bytes.assign(POS_FILE_HEADER, 0);
    header_bytes(file, summaries, DosFileStamp{}, bytes.data());
    for (const PosSummary& s : state.summaries) {
        // The same test as in the count above; if the two differed, the header's number would not
        // match the summaries that follow.
        if (s.owner != file->file_handle || s.leaves <= 0) continue;
        const size_t at = bytes.size();
        // A summary of 3 leaves takes 8 + 12 + 4 = 24 bytes. The new bytes are zero, which fills
        // the unused field at +2 and holds the checksum's place until pos_file_write. The resize
        // may move the buffer, so `p` is taken only afterwards.
        bytes.resize(at + POS_FILE_SUMMARY_HEAD + 4 * static_cast<size_t>(s.leaves) + 4, 0);
        uint8_t* p = bytes.data() + at;
        le_put16(p, s.index);
        le_put32(p + 4, s.leaves);
        for (int32_t j = 0; j < s.leaves; ++j) {
            le_put16(p + POS_FILE_SUMMARY_HEAD + 4 * j, s.block[j]);
            le_put16(p + POS_FILE_SUMMARY_HEAD + 4 * j + 2, s.count[j]);
        }
    }
}

void pos_file_write(const char* name, PosFileImage* image) {
    std::vector<uint8_t>& bytes = image->bytes;
    char path[RF_FILE_NAME_SIZE + 24], fresh[RF_FILE_NAME_SIZE + 24];
    DosFileStamp stamp;
    // An empty image is shorter than a header and ends here, before anything on disk is touched.
    if (bytes.size() < static_cast<size_t>(POS_FILE_HEADER) || !dos_name_with(name, POS_FILE_SUFFIX, path, sizeof path) ||
        !dos_name_with(name, POS_FILE_NEW_SUFFIX, fresh, sizeof fresh) || dos_name_stamp(name, &stamp) != 0)
        return;
    uint8_t* h = bytes.data();
    put_stamp(h, stamp);
    // Read back after put_stamp, because the checksum made with the empty stamp in pos_file_image
    // no longer holds.
    const uint32_t seed = static_cast<uint32_t>(le_get32(h + POS_FILE_HEADER_CHECKSUM));
    // Each summary's own leaf count leads to the next one: with 3 leaves at offset 64 the body is
    // 20 bytes, its checksum goes to 84 and the next summary starts at 88.
    for (size_t at = POS_FILE_HEADER; at + POS_FILE_SUMMARY_HEAD <= bytes.size();) {
        uint8_t* p = bytes.data() + at;
        const int body = POS_FILE_SUMMARY_HEAD + 4 * le_get32(p + 4);
        le_put32(p + body, static_cast<int32_t>(checksum32(p, body, seed)));
        at += static_cast<size_t>(body) + 4;
    }
    // Made under its own name with nothing there before, never through a link; a leftover of an
    // earlier close that stopped half-way goes first, anything else there is left alone.
    int16_t out = dos_create_side(fresh);
    if (out == DOS_FILE_EXISTS) {
        const DosSideState there = dos_side_state(fresh);
        if (there != DOS_SIDE_OK) {
            side_report(fresh, there, SIDE_IGNORED);
            return;
        }
        dos_delete(fresh);
        out = dos_create_side(fresh);
    }
    if (out < 0) return;
    bool written = dos_write_all_at(out, 0, bytes.data(), bytes.size());
    // A failed close counts as a failed write, so a file that may be incomplete is never renamed
    // into place.
    if (dos_close(out) != 0) written = false;
    // It replaces an older position file, never anything else that stands at the name.
    const DosSideState there = dos_side_state(path);
    if (there == DOS_SIDE_NOT_REGULAR || there == DOS_SIDE_SYMLINK || there == DOS_SIDE_LINKED) {
        side_report(path, there, SIDE_IGNORED);
        written = false;
    }
    // The rename is tried only after a complete write. On either failure the new file goes and
    // whatever stands at `path` stays as it was.
    if (!written || dos_rename(fresh, path) != 0) dos_delete(fresh);
}

bool pos_file_describes(const RecordFile* file) {
    char path[RF_FILE_NAME_SIZE + 24];
    if (!dos_name_with(file->file_name, POS_FILE_SUFFIX, path, sizeof path)) return false;
    DosSideState state;
    const int16_t h = dos_open_side(path, true, &state);
    if (h < 0) return false;
    uint8_t found[POS_FILE_HEADER] = {}, want[POS_FILE_HEADER];
    DosFileStamp stamp;
    bool same = false;
    if (dos_file_stamp(file->file_handle, &stamp) == 0 && dos_read_all_at(h, 0, found, POS_FILE_HEADER)) {
        // The summary count cannot be told from the catalogue, so it is copied from the file
        // itself. The checksum in `want` is computed afresh, so the comparison also tests the
        // stored one.
        header_bytes(file, le_get16(found + 10), stamp, want);
        same = std::memcmp(found, want, POS_FILE_HEADER) == 0;
    }
    dos_close(h);
    return same;
}

bool pos_file_load(RecordFile* file, int16_t index, PosSummary& s) {
    char path[RF_FILE_NAME_SIZE + 24];
    if (!dos_name_with(file->file_name, POS_FILE_SUFFIX, path, sizeof path)) return false;
    DosSideState state;
    const int16_t h = dos_open_side(path, true, &state);
    if (h < 0) {
        side_report(path, state, SIDE_IGNORED);
        return false;
    }
    bool taken = false;
    uint8_t found[POS_FILE_HEADER] = {}, want[POS_FILE_HEADER];
    std::memset(want, 0xFF, sizeof want);  // unlike anything read, unless made from the file below
    const int64_t size = dos_file_size(h);
    DosFileStamp stamp;
    if (dos_file_stamp(file->file_handle, &stamp) == 0 && dos_read_all_at(h, 0, found, POS_FILE_HEADER)) {
        header_bytes(file, le_get16(found + 10), stamp, want);
    }
    if (std::memcmp(found, want, POS_FILE_HEADER) == 0) {
        const uint32_t seed = static_cast<uint32_t>(le_get32(found + POS_FILE_HEADER_CHECKSUM));
        const int16_t summaries = le_get16(found + 10);
        int64_t at = POS_FILE_HEADER;
        std::vector<uint8_t> body;
        // `n` comes from the file, so the loop is also bounded by the number of summaries that can
        // exist in memory.
        for (int16_t k = 0; k < summaries && k < POS_SUMMARIES && !taken; ++k) {
            uint8_t head[POS_FILE_SUMMARY_HEAD];
            if (!dos_read_all_at(h, at, head, POS_FILE_SUMMARY_HEAD)) break;
            const int32_t leaves = le_get32(head + 4);
            // Checked before the length is computed from it, which keeps the multiplication and
            // the buffer below within bounds.
            if (leaves < 1 || leaves > POS_MAX_LEAVES) break;
            const int length = POS_FILE_SUMMARY_HEAD + 4 * leaves;
            // A file cut short ends the search here, before a buffer is sized for bytes it does
            // not have.
            if (at + length + 4 > size) break;
            body.resize(static_cast<size_t>(length) + 4);
            if (!dos_read_all_at(h, at, body.data(), length + 4)) break;
            // A wrong checksum ends the search even when the summary belongs to another index,
            // since its leaf count, and so the place of the next summary, cannot be relied on.
            if (static_cast<uint32_t>(le_get32(body.data() + length)) != checksum32(body.data(), length, seed)) break;
            if (le_get16(head) == index) {
                // `s` is first touched here, once a summary of the wanted index has passed its
                // checksum; take_leaves needs the clean table to notice a block listed twice.
                for (int16_t& a : s.at) a = -1;
                taken = take_leaves(file, index, body.data() + POS_FILE_SUMMARY_HEAD, leaves, s);
                if (!taken) break;
            }
            at += length + 4;
        }
    }
    // Every break above leads here, so the handle is closed whether or not a summary was taken.
    dos_close(h);
    return taken;
}
