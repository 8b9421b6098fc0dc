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
#include <vector>

#include "engine/context.h"
#include "engine/ix.h"
#include "engine/ix_node.h"
#include "engine/ix_tree.h"
#include "engine/op.h"

namespace {

// Record numbers at or above this get no hint, so that the table stays a few megabytes at most.
constexpr int32_t HINT_RECORDS = 1 << 19;

struct HintTable {
    int16_t owner = -1;     // operating-system handle of the file the hints describe
    uint32_t stamp = 0;     // EngineContext::tree_stamp when they were gathered
    std::vector<uint32_t> at;  // by record number: block << 16 | slot, plus 1; 0 = no hint
};

HintTable& table() {
    static HintTable t;
    return t;
}

bool usable(const RecordFile* file) {
    return file->access_mode == RF_ACCESS_EXCLUSIVE && file->write_depth == 0;
}

// The table for this file as it stands now: emptied when it describes another file or an older tree.
HintTable& current(const RecordFile* file) {
    HintTable& t = table();
    const uint32_t stamp = engine().tree_stamp;
    if (t.owner != file->file_handle || t.stamp != stamp) {
        t.at.assign(t.at.size(), 0);
        t.owner = file->file_handle;
        t.stamp = stamp;
    }
    return t;
}

void put(HintTable& t, int32_t record, int16_t block, int slot) {
    if (record < 0 || record >= HINT_RECORDS) return;
    const auto r = static_cast<std::size_t>(record);
    if (r >= t.at.size()) {
        std::size_t size = t.at.empty() ? 1024 : t.at.size();
        while (size <= r) size *= 2;
        t.at.resize(size, 0);
    }
    t.at[r] = (static_cast<uint32_t>(block) << 16 | static_cast<uint32_t>(slot)) + 1;
}

// A record's first piece in the leaf: its slot's entry is of the data index and the entry before
// it in the leaf (if any) is not of the same record, so that a search for the record in this leaf
// stops at exactly this slot.
bool first_piece_at(const uint8_t* leaf, const int16_t* offsets, int slot, int32_t* record) {
    const EntryView e = entry_view(leaf + (offsets ? offsets[slot] : entry_offset(leaf, slot)));
    if (e.at[1] != RF_DATA_INDEX || e.key_length != 0 || (e.piece & PIECE_NUMBER_MASK) != 0) return false;
    if (slot > 0) {
        const EntryView p = entry_view(leaf + (offsets ? offsets[slot - 1] : entry_offset(leaf, slot - 1)));
        if (p.at[1] == RF_DATA_INDEX && p.key_length == 0 && p.record == e.record) return false;
    }
    *record = e.record;
    return true;
}

// The other records whose first pieces stand in the leaf the descent just reached get hints too,
// so that reading them in another index's order seldom descends: but only when a search for the
// smallest and for the largest of them would take the descent's own path (the slots of a checked
// node are in order, so every record between them would too), which is what the descent for any
// of them would have found.
void note_neighbours(RecordFile* file, HintTable& t, int16_t block) {
    if (engine().descent_leaf != block) return;
    const uint8_t* leaf = nullptr;
    const int16_t* offsets = nullptr;
    if (ix_peek(file, block, 0, &leaf, &offsets) != 0) return;
    const int count = node_count(leaf);
    int32_t low = -1, high = -1;
    for (int slot = 0; slot < count; ++slot) {
        int32_t record;
        if (!first_piece_at(leaf, offsets, slot, &record)) continue;
        if (low == -1) low = record;
        high = record;
    }
    if (low == -1) return;
    const uint8_t key[2] = {static_cast<uint8_t>(RF_DATA_INDEX), 0};
    if (!ix_same_descent(file, key, 2, low) || !ix_same_descent(file, key, 2, high)) return;
    // The checks may have read blocks into the cache: the leaf is looked up again.
    if (ix_peek(file, block, 0, &leaf, &offsets) != 0 || node_count(leaf) != count) return;
    for (int slot = 0; slot < count; ++slot) {
        int32_t record;
        if (first_piece_at(leaf, offsets, slot, &record)) put(t, record, block, slot);
    }
}

}  // namespace

bool rec_hint_read(RecordFile* file, int32_t record, char* data, int16_t capacity, int16_t* result) {
    if (!usable(file) || record < 0 || record >= HINT_RECORDS || capacity <= 0 || !data ||
        ix_buffer_wraps(data, capacity))
        return false;
    HintTable& t = current(file);
    if (static_cast<std::size_t>(record) >= t.at.size() || t.at[static_cast<std::size_t>(record)] == 0) return false;
    const uint32_t hint = t.at[static_cast<std::size_t>(record)] - 1;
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
    HintTable& t = current(file);
    put(t, record, block, slot);
    note_neighbours(file, t, block);
}
