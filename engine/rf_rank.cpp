// The position of an index's cursor entry in the index's order, from its position summary.
#include <cstring>

#include "engine/ix_node.h"
#include "engine/op.h"
#include "engine/pos.h"
#include "engine/rf_rank.h"

namespace {

int16_t finish(RecordFile* file, int16_t result) {
    const int16_t ended = op_end_read(file);
    return file->status = ended != RF_OK ? ended : result;
}

// Records of `index` before slot `slot` of the leaf, or -1 when the slot is not the cursor's own
// record: a slot past the entries, another index's entry, a later piece, or another key or record
// than the cursor saved (the tree changed since it was placed).
int records_before(const uint8_t* leaf, const RecordFile* file, int16_t index, int slot) {
    if (slot < 0 || slot >= node_count(leaf)) return -1;
    int records = 0;
    for (int s = 0; s < slot; ++s) {
        const EntryView e = entry_view(leaf + entry_offset(leaf, s));
        if (e.at[1] == index && (e.piece & PIECE_NUMBER_MASK) == 0) ++records;
    }
    const EntryView here = entry_view(leaf + entry_offset(leaf, slot));
    if (here.at[1] != index || (here.piece & PIECE_NUMBER_MASK) != 0) return -1;
    if (here.record != file->cursor_record[index]) return -1;
    const char* saved = file->cursor_key_text[index];
    const auto length = static_cast<size_t>(here.key_length);
    if (std::strlen(saved) != length || std::memcmp(saved, here.at + 2, length) != 0) return -1;
    return records;
}

}  // namespace

int16_t rf_rank(RecordFile* file, int16_t index, int32_t* position) {
    if (!rf_is_open(file)) return RF_NOT_OPEN;
    if (position == nullptr || !ix_index_ok(index)) return file->status = RF_BAD_ARGUMENT;
    *position = -1;
    if (op_begin_read(file) != RF_OK) return file->status = RF_LOCK_FAILED;
    file->detail_status = 0;
    if (file->cursor_index[index] != index || file->cursor_deleted[index]) return finish(file, RF_NO_CURRENT);
    int16_t status = RF_OK;
    PosSummary* s = pos_get(file, index, &status);
    if (s == nullptr) return finish(file, status);
    const int16_t block = file->cursor_block[index];
    if (block < 0 || block >= POS_MAX_LEAVES) return finish(file, RF_NO_CURRENT);
    const int32_t p = s->at[block];
    if (p < 0 || p >= s->leaves || s->block[p] != block) return finish(file, RF_NO_CURRENT);
    const uint8_t* leaf = nullptr;
    const int16_t loaded = ix_peek(file, block, 0, &leaf);
    if (loaded != 0) return finish(file, loaded);
    const int before_in_leaf = records_before(leaf, file, index, file->cursor_slot[index]);
    if (before_in_leaf < 0) return finish(file, RF_NO_CURRENT);
    // pos_total brings the summary's running sums up to date.
    const int32_t total = pos_total(s);
    *position = s->before[p] + before_in_leaf;
    if (*position >= total) {
        *position = -1;
        return finish(file, RF_TREE_DAMAGED);
    }
    return finish(file, RF_OK);
}
