// Position summaries: for one index of one open file, the run of leaves that holds its entries, in
// chain order, with the number of records (entries of piece number 0) of that index in each. They
// let rf_count and rf_position answer without stepping entry by entry: a count is a sum, the k-th
// record is one binary search over the leaves and one leaf read.
//
// A summary lives in memory only. It is built on first use (one descent and one walk along the
// index's leaves), kept exact by every insertion, leaf split and removal of this process, and
// dropped when the file's cached blocks are forgotten (another process changed the file, or a
// change was undone), when a change fails, and when the file is closed; the next use builds it
// again. Invariant of a summary: its leaves are consecutive in the leaf chain, their counts are
// exact, and no record of its index lies in a leaf outside the run.
//
// A summary taken from the position file (engine/pos_file.h) is only believed as far as the tree
// confirms it: its first leaf must be where a descent for the index's first entry arrives, and each
// leaf, when it is first read, must be a leaf with the listed count whose links lead to its listed
// neighbours (pos_leaf_agrees). At the first disagreement the summary is dropped and built from the
// tree, and the position file is not read again for that index while the file stays open.
// A summary built from the tree is the truth about the record count: a stored count (engine/hdr.h)
// that differs is corrected in the handle, and so stored right by the next commit.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/node.h"
#include "engine/rf.h"

constexpr int POS_SUMMARIES = 4;                    // summaries kept at once, over all open files
constexpr int POS_MAX_LEAVES = MAX_BLOCK_NUMBER + 1;

struct PosSummary {
    int16_t owner;          // operating-system handle of the file; -1 = free
    int16_t index;          // index number summarised
    uint32_t used;          // recency stamp: the least recently used summary is replaced first
    int32_t leaves;         // leaves in the run (at least 1 once built)
    int32_t prefix_valid;   // before[0 .. prefix_valid - 1] are up to date
    int16_t block[POS_MAX_LEAVES];    // the run's leaves in chain order
    int16_t count[POS_MAX_LEAVES];    // records of the index in each
    int32_t before[POS_MAX_LEAVES];   // records in the leaves before each
    int16_t at[POS_MAX_LEAVES];       // at[b]: position of block b in the run, when block[at[b]] == b
    bool from_file;                   // taken from the position file: leaves not yet confirmed
    uint8_t confirmed[POS_MAX_LEAVES];  // from_file: 1 once leaf j was read and agreed
};

struct PosState {
    bool ready;             // every summary marked free, done on first use
    uint32_t clock;
    PosSummary summaries[POS_SUMMARIES];
};

// The summary of `index` for the open file, built when there is none: null with *status set to the
// failure (RF_TREE_DAMAGED, a read failure) when it cannot be built.
PosSummary* pos_get(RecordFile* file, int16_t index, int16_t* status);
// The summary of `index` for the open file when one is built (in memory), else null; builds nothing.
PosSummary* pos_built(const RecordFile* file, int16_t index);
// Whether the leaf `leaf`, read as the run's leaf `p`, agrees with the summary (its count; for a
// summary from the position file also its level and its links). A leaf that does not makes the
// summary dropped, and a summary from the position file makes that file unused for the index
// until the catalogue is closed.
bool pos_leaf_agrees(RecordFile* file, PosSummary* s, int32_t p, const uint8_t* leaf);
// Before the first commit of an exclusive handle stores the record counts again: makes sure the
// counts it took from the file are the tree's. They are when the position file still describes
// the catalogue exactly as this engine closed it; otherwise each known count is checked by building
// its index's summary from the tree (a stale one is corrected, one that cannot be checked becomes
// not known). Once per handle.
void pos_confirm_counts(RecordFile* file);
// What one pass over the file found of its blocks, so that the walks of pos_confirm_counts need no
// reads: for each block below `blocks` that passed the node check as a leaf, its links, the highest
// index of its entries and the records of each index in it, as pos_leaf_records counts them.
struct PosLeafFacts {
    int32_t blocks = 0;
    std::vector<uint8_t> leaf;      // 1 = a sound leaf
    std::vector<int16_t> left, right;
    std::vector<uint8_t> top;
    std::vector<uint8_t> records;   // blocks x (RF_MAX_INDEX + 1)
    int records_of(int16_t block, int16_t index) const {
        return records[static_cast<std::size_t>(block) * (RF_MAX_INDEX + 1) + static_cast<std::size_t>(index)];
    }
};
// As pos_get, but a summary that has to be built from the tree walks the leaves `facts` describe
// instead of reading them (the descent to the first leaf still reads through the cache).
PosSummary* pos_get_from(RecordFile* file, int16_t index, int16_t* status, const PosLeafFacts* facts);
// Records of the summarised index in all of its leaves.
int32_t pos_total(PosSummary* s);
// The position in the run of the leaf holding record `position` (0 <= position < pos_total), and
// the records before that leaf.
int32_t pos_find_leaf(PosSummary* s, int32_t position, int32_t* before);
// Drops one summary, or every summary of a file.
void pos_drop(PosSummary* s);
void pos_forget(int16_t os_handle);
// Forgets every summary and its recency, as in a process that has built none (cache_setup): what
// one file left behind cannot change which slots, and so which order, the next file's take.
void pos_reset();

// Records of `index` in the leaf `node` (entries of that index with piece number 0); *beyond is
// set when the leaf also holds an entry of a higher index.
int pos_leaf_records(const uint8_t* node, int16_t index, bool* beyond);
// The slot of the leaf's record number `nth` (0-based) of `index`, or -1 when it has fewer.
int pos_leaf_slot(const uint8_t* node, int16_t index, int nth);

// What the tree tells the summaries. `entry` points at an entry's length byte.
// An entry was put into the leaf `block`, whose bytes (with the entry) are `leaf`.
void pos_note_insert(RecordFile* file, int16_t block, const uint8_t* leaf, const uint8_t* entry);
// The leaf `block` was split: its first entries stay in `kept`, the rest moved to the new right
// neighbour `fresh_block`, whose bytes are `fresh`.
void pos_note_split(RecordFile* file, int16_t block, const uint8_t* kept, int16_t fresh_block,
                    const uint8_t* fresh);
// The entry was taken out of the leaf `block`.
void pos_note_remove(RecordFile* file, int16_t block, const uint8_t* entry);
