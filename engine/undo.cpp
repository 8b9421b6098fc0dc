#include "engine/undo.h"

#include <cassert>
#include <cstring>
#include <type_traits>

#include "engine/blk.h"
#include "engine/context.h"
#include "engine/pos.h"

void undo_save(const RecordFile* file, RfChangeSnapshot* to) {
#define RF_SAVE_MEMBER(type, name, dims)                                                             \
    static_assert(std::is_same_v<decltype(to->name), decltype(file->name)>, "RF_CHANGE_STATE: " #name); \
    std::memcpy(&to->name, &file->name, sizeof to->name);
    RF_CHANGE_STATE(RF_SAVE_MEMBER)
#undef RF_SAVE_MEMBER
}

void undo_restore(RecordFile* file, const RfChangeSnapshot& from) {
#define RF_RESTORE_MEMBER(type, name, dims) std::memcpy(&file->name, &from.name, sizeof from.name);
    RF_CHANGE_STATE(RF_RESTORE_MEMBER)
#undef RF_RESTORE_MEMBER
}

void undo_begin_change(RecordFile* file) { undo_save(file, &file->snapshot); }

void undo_change(RecordFile* file) {
    cache_unhold(file, false);  // which forgets the summaries, that may count what the change did
    file->step_open = 0;
    undo_restore(file, file->snapshot);
    // Rule 6 (engine/journal.h): nothing of the change is held any more.
    assert(file->held_count == 0 && file->held_blocks == nullptr);
}

void undo_begin_step(RecordFile* file) {
    file->step = file->step + 1 == 0 ? 1 : file->step + 1;
    file->step_open = 1;
    undo_save(file, &file->step_snapshot);
}

void undo_end_step(RecordFile* file) {
    cache_end_step(file);
    file->step_open = 0;
}

void undo_step(RecordFile* file) {
    cache_undo_step(file);
    file->step_open = 0;
    undo_restore(file, file->step_snapshot);
#ifndef NDEBUG
    // Rule 6: every block the change wrote has its bytes from the change's start back.
    for (const CacheBuffer* buf = file->held_blocks; buf != nullptr; buf = buf->held_next)
        assert(buf->held_since != file->step && buf->step_copy == nullptr);
#endif
}
