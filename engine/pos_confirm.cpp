// Confirming the record counts an exclusive handle took from the file before its first commit
// stores them again (pos_confirm_counts, engine/pos.h): one pass over the file in large reads
// notes what each leaf holds, and the walks of the counted indexes go over those notes instead of
// reading leaf after leaf.
#include <cstring>
#include <new>

#include "engine/blk.h"
#include "engine/context.h"
#include "engine/hdr.h"
#include "engine/ix_node.h"
#include "engine/pos.h"
#include "engine/pos_file.h"

namespace {

struct Pass {
    PosLeafFacts* facts;
    int16_t limit;  // the file's next_free_block: block numbers a node may name
};

// Notes one block of the pass: nothing unless it passes the node check as a leaf (a cached block
// that passed it before keeps its result and its entry offsets).
void note_block(void* context, int16_t block, const uint8_t* data, int16_t checked, int16_t* offsets) {
    const Pass& pass = *static_cast<const Pass*>(context);
    PosLeafFacts& f = *pass.facts;
    if (block >= f.blocks || node_level(data) != 0) return;
    int16_t found[NODE_MAX_ENTRIES];
    const int16_t* table = offsets;
    if (checked == 0 || checked > pass.limit) {
        if (!node_validate(data, 0, pass.limit, nullptr, found)) return;
        table = found;
    }
    const auto b = static_cast<size_t>(block);
    uint8_t* records = f.records.data() + b * (RF_MAX_INDEX + 1);
    // As pos_leaf_records counts for each index: the records of an index before the first entry
    // of a higher one.
    int top = 0;
    const int count = node_count(data);
    for (int slot = 0; slot < count; ++slot) {
        const uint8_t* e = data + table[slot];
        const int index = e[1];
        if (index < top) continue;
        top = index;
        const size_t k = std::strlen(reinterpret_cast<const char*>(e + 2));
        if ((e[7 + k] & PIECE_NUMBER_MASK) == 0) ++records[index];
    }
    f.leaf[b] = 1;
    f.left[b] = node_left(data);
    f.right[b] = node_right(data);
    f.top[b] = static_cast<uint8_t>(top);
}

// The notes of every block in use; false when there is no memory for them or a read failed.
bool take_facts(RecordFile* file, PosLeafFacts* f) {
    const auto n = static_cast<size_t>(file->next_free_block > 0 ? file->next_free_block : 0);
    try {
        f->leaf.assign(n, 0);
        f->left.assign(n, NO_BLOCK);
        f->right.assign(n, NO_BLOCK);
        f->top.assign(n, 0);
        f->records.assign(n * (RF_MAX_INDEX + 1), 0);
    } catch (const std::bad_alloc&) {
        return false;
    }
    f->blocks = static_cast<int32_t>(n);
    Pass pass{f, file->next_free_block};
    return cache_pass(file, 0, f->blocks, note_block, &pass) == RF_OK;
}

}  // namespace

void pos_confirm_counts(RecordFile* file) {
    if (file->counts_confirmed) return;
    file->counts_confirmed = 1;
    if (pos_file_describes(file)) return;
    // Every leaf of every counted index is visited, most of the file: it is read once in file
    // order, in large reads, rather than leaf by leaf along each index.
    PosLeafFacts facts;
    const bool noted = take_facts(file, &facts);
    for (int16_t i = 1; i <= HDR_COUNTED_INDEXES; ++i) {
        if (file->index_count[i] < 0) continue;
        int16_t status = RF_OK;
        if (pos_get_from(file, i, &status, noted ? &facts : nullptr) == nullptr) file->index_count[i] = -1;
    }
}
