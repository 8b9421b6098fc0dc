// The record-data hints: a table by record number of the leaf block and slot where each record's
// first piece was last found. A hint is trusted only while the tree cannot have moved: the table
// belongs to one file, and it is emptied whenever any block of the cache is written, put back or
// dropped, and whenever a change begins or ends (EngineContext::tree_stamp). Even then the leaf
// is checked again before it is used: it must pass the node check as a leaf, and the slot must
// hold the first piece of that very record; anything else falls back to the descent, which gives
// the damage statuses as before. Shared access never uses hints, since another process may move
// the tree between two locks.
#include "engine/rec_hint.h"

#include <cstddef>
#include <cstring>
#include <memory>
#include <vector>

#include "engine/context.h"
#include "engine/ix.h"
#include "engine/ix_node.h"
#include "engine/ix_tree.h"
#include "engine/op.h"

namespace {

// Record numbers at or above this get no hint, so that the table stays a few megabytes at most.
constexpr int32_t HINT_RECORDS = 1 << 19;
// The table comes in pages of this many record numbers, each made when a hint first falls in it,
// so that the first reads after an open pay for the pages they use, not for a table up to the
// highest record number.
constexpr int32_t HINT_PAGE_RECORDS = 1024;

struct HintPage {
    int16_t owner = -1;     // operating-system handle of the file the hints describe
    uint32_t stamp = 0;     // EngineContext::tree_stamp when they were gathered
    uint32_t at[HINT_PAGE_RECORDS];  // block << 16 | slot, plus 1; 0 = no hint
};

struct HintTable {
    std::vector<std::unique_ptr<HintPage>> pages;  // by record number / HINT_PAGE_RECORDS
};

HintTable& table() {
    static HintTable t;
    return t;
}

bool usable(const RecordFile* file) {
    return file->access_mode == RF_ACCESS_EXCLUSIVE && file->write_depth == 0;
}

// The hint of `record` (0 <= record < HINT_RECORDS), 0 when it has none. A page describing
// another file or an older tree holds none.
uint32_t hint_of(const RecordFile* file, int32_t record) {
    const std::vector<std::unique_ptr<HintPage>>& pages = table().pages;
    const auto p = static_cast<std::size_t>(record / HINT_PAGE_RECORDS);
    if (p >= pages.size() || !pages[p]) return 0;
    const HintPage& page = *pages[p];
    if (page.owner != file->file_handle || page.stamp != engine().tree_stamp) return 0;
    return page.at[record % HINT_PAGE_RECORDS];
}

void put(const RecordFile* file, int32_t record, int16_t block, int slot) {
    if (record < 0 || record >= HINT_RECORDS) return;
    std::vector<std::unique_ptr<HintPage>>& pages = table().pages;
    const auto p = static_cast<std::size_t>(record / HINT_PAGE_RECORDS);
    if (p >= pages.size()) pages.resize(p + 1);
    if (!pages[p]) pages[p] = std::make_unique<HintPage>();
    HintPage& page = *pages[p];
    const uint32_t stamp = engine().tree_stamp;
    if (page.owner != file->file_handle || page.stamp != stamp) {
        std::memset(page.at, 0, sizeof page.at);
        page.owner = file->file_handle;
        page.stamp = stamp;
    }
    page.at[record % HINT_PAGE_RECORDS] = (static_cast<uint32_t>(block) << 16 | static_cast<uint32_t>(slot)) + 1;
}

// The other records whose first pieces stand in the leaf the descent just reached get hints too,
// so that reading them in another index's order seldom descends: but only when a search for the
// smallest and for the largest of them would take the descent's own path (the entries of a node
// are in order, so every record between them would too), which is what the descent for any
// of them would have found. A first piece is an entry of the data index whose entry before it in
// the leaf (if any) is not of the same record, so that a search for the record in this leaf stops
// at exactly its slot. The leaf is read once: the slots found stay right however the checks use
// the cache, since nothing changes the tree during a read.
void note_neighbours(RecordFile* file, int16_t block) {
    if (engine().descent_leaf != block) return;
    const uint8_t* leaf = nullptr;
    const int16_t* offsets = nullptr;
    if (ix_peek(file, block, 0, &leaf, &offsets) != 0) return;
    const int count = node_count(leaf);
    int32_t records[NODE_MAX_ENTRIES];
    int16_t slots[NODE_MAX_ENTRIES];
    int firsts = 0;
    bool after_data = false;  // the entry before is of the data index, of record `after_record`
    int32_t after_record = 0;
    for (int slot = 0; slot < count; ++slot) {
        const EntryView e = entry_view(leaf + (offsets ? offsets[slot] : entry_offset(leaf, slot)));
        const bool data = e.at[1] == RF_DATA_INDEX && e.key_length == 0;
        if (data && (e.piece & PIECE_NUMBER_MASK) == 0 && !(after_data && after_record == e.record)) {
            records[firsts] = e.record;
            slots[firsts] = static_cast<int16_t>(slot);
            ++firsts;
        }
        after_data = data;
        after_record = e.record;
    }
    if (firsts == 0) return;
    const uint8_t key[2] = {static_cast<uint8_t>(RF_DATA_INDEX), 0};
    if (!ix_same_descent(file, key, 2, records[0]) || !ix_same_descent(file, key, 2, records[firsts - 1])) return;
    for (int k = 0; k < firsts; ++k) put(file, records[k], block, slots[k]);
}

}  // namespace

bool rec_hint_read(RecordFile* file, int32_t record, char* data, int16_t capacity, int16_t* result) {
    if (!usable(file) || record < 0 || record >= HINT_RECORDS || capacity <= 0 || !data ||
        ix_buffer_wraps(data, capacity))
        return false;
    const uint32_t noted = hint_of(file, record);
    if (noted == 0) return false;
    const uint32_t hint = noted - 1;
    const auto block = static_cast<int16_t>(hint >> 16);
    const auto slot = static_cast<int16_t>(hint & 0xFFFF);
    const uint8_t* leaf = nullptr;
    const int16_t* offsets = nullptr;
    if (ix_peek(file, block, 0, &leaf, &offsets) != 0 || slot >= node_count(leaf)) return false;
    const EntryView e = entry_view(leaf + (offsets ? offsets[slot] : entry_offset(leaf, slot)));
    if (e.at[1] != RF_DATA_INDEX || e.key_length != 0 || e.record != record || (e.piece & PIECE_NUMBER_MASK) != 0)
        return false;

    // What rec_search does after its descent found this entry.
    key_release(file, RF_DATA_INDEX);
    file->op_index = RF_DATA_INDEX;
    file->op_piece = 0;
    file->detail_status = 0;
    file->cursor_deleted[RF_DATA_INDEX] = 0;
    ix_load_entry_from(file, leaf, block, slot, offsets);
    int16_t r = 0;
    const int16_t g = ix_gather(file, data, capacity);
    if (g != 0) r = g;
    file->op_key = file->found_key + 1;
    *result = file->status = r;
    return true;
}

void rec_hint_note(RecordFile* file, int32_t record) {
    if (!usable(file) || record < 0 || record >= HINT_RECORDS) return;
    if (file->cursor_index[RF_DATA_INDEX] != RF_DATA_INDEX) return;
    const int16_t block = file->cursor_block[RF_DATA_INDEX];
    const int16_t slot = file->cursor_slot[RF_DATA_INDEX];
    if (block < 0 || slot < 0) return;
    put(file, record, block, slot);
    note_neighbours(file, block);
}
