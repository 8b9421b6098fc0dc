// The frame of rf_add, rf_update and rf_delete: beginning a change of the current record, reading
// its stored image, and ending the change with one status.
#include "engine/blk.h"
#include "engine/hdr.h"
#include "engine/journal.h"
#include "engine/op.h"
#include "engine/pos.h"
#include "engine/rec.h"
#include "engine/search.h"
#include "engine/undo.h"

int16_t rec_begin_current_change(RecordFile* file) {
    if (file->current_record == -1) return file->status = RF_NO_CURRENT;
    if (op_begin_change(file) != RF_OK) return file->status = RF_LOCK_FAILED;
    const int16_t lock = rec_lock_check(file);
    if (lock != RF_OK) return rec_end_change(file, lock);
    return RF_OK;
}

int16_t rec_read_current_image(RecordFile* file, int& length) {
    file->internal_access = 1;
    if (rec_search(file, RF_DATA_INDEX, "", file->current_record, file->work_buffer, file->work_buffer_size) != 0)
        return RF_NO_DATA;
    length = file->data_length;
    return length > file->work_buffer_size ? int16_t{RF_RECORD_TOO_LONG} : int16_t{RF_OK};
}

namespace {

// Failures of the disk or the file (a block that could not be read or kept, a tree found damaged),
// which give the whole batch up, as opposed to a change refused for what it asks (a full file, a
// unique key taken), after which the batch goes on. Either is undone whole first.
bool fails_the_batch(int16_t result) {
    switch (result) {
    case RF_IO_ERROR: case RF_SEEK_ERROR: case RF_SHORT_WRITE: case RF_SHORT_READ: case RF_PIECE_GAP:
    case RF_TREE_DAMAGED: case RF_DISK_FULL: case RF_LOCK_FAILED:
        return true;
    default:
        return false;
    }
}

// Frames one change inside a batch may add to its part: well above the largest change (splits up to
// the root in every index an update touches, about 160 blocks).
constexpr int BATCH_CHANGE_MARGIN = 512;

// Whether the batch commits the part done so far. The fewer parts, the fewer times a block changed
// again and again goes to the journal and in place. A large part's new blocks go in place ahead of
// its commit and need no frame (engine/journal.h, rule 9), and when the pool is full they leave it
// early, written in place (engine/cache.cpp): only the blocks that existed before the part bound
// it. The journal holds their frames: a part may fill a region but for the room of one more change.
// The pool holds them and a spare copy of each (its committed bytes may still wait for their place)
// and the copies of one more change, so they may fill it but for that margin. Small regions and
// pools keep half.
bool batch_part_due(const RecordFile* file) {
    const int region = journal_room(file);
    const int by_journal = region > 4 * BATCH_CHANGE_MARGIN ? region - BATCH_CHANGE_MARGIN : region / 2;
    const int pool = cache_buffers();
    const int by_pool = pool > 4 * BATCH_CHANGE_MARGIN ? pool - BATCH_CHANGE_MARGIN : pool / 2;
    const int frames = journal_frames(file);
    return frames > by_journal || 2 * frames > by_pool;
}

}  // namespace

int16_t rec_end_change(RecordFile* file, int16_t result) {
    file->internal_access = 0;
    const bool in_batch = file->batch_open && file->write_depth == 2;
    if (result < 0 && (file->write_depth == 1 || in_batch)) {
        // A failed change leaves nothing: it is given up whole (engine/undo.h). Its own failure is
        // the one reported, whatever releasing the file lock afterwards says.
        if (in_batch && fails_the_batch(result) && file->batch_failure == RF_OK) file->batch_failure = result;
        op_abort_change(file);
        return file->status = result;
    }
    // A change that fails to commit is given up there (engine/undo.h).
    const int16_t ended = op_end_change(file);
    if (ended != RF_OK) result = ended;
    if (in_batch && result >= 0 && file->batch_failure == RF_OK && batch_part_due(file)) {
        // A batch larger than the cache or one commit of the journal can hold commits the part
        // done so far.
        const int16_t part = journal_commit(file);
        if (part == RF_OK) undo_begin_change(file);
        else file->batch_failure = result = part;
    }
    return file->status = result;
}

void rec_target(RecordFile* file, int16_t index, char* key, int32_t record, uint8_t* data, int length) {
    file->op_index = index;
    file->op_key = key;
    file->op_record = record;
    file->op_data = reinterpret_cast<char*>(data);
    file->op_data_size = static_cast<int16_t>(length);
}
