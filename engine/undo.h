// Giving a change up: one mechanism for a change alone and for a change inside a batch. A change
// keeps every block it writes in the cache until it commits (engine/blk.h), and the handle's state
// it alters besides (RF_CHANGE_STATE, engine/rf.h) is saved when it starts. A change that fails is
// put back whole to how it found the file and the handle: the blocks' bytes as of its start (the
// file's, the copy of what was last committed, or for a change of a batch the copy of what the
// batch's earlier changes left) and the saved state. No operation undoes its own steps.
#pragma once

#include "engine/rf.h"

// The handle's RF_CHANGE_STATE into `to`, and back.
void undo_save(const RecordFile* file, RfChangeSnapshot* to);
void undo_restore(RecordFile* file, const RfChangeSnapshot& from);

// The outermost change (a change alone, or a whole batch): saves the state at its start; gives up
// everything it holds, putting the state back.
void undo_begin_change(RecordFile* file);
void undo_change(RecordFile* file);

// A change of an open batch: starts it (numbering it), keeps it (its earlier bytes are let go),
// or gives it up alone, the batch's earlier changes standing.
void undo_begin_step(RecordFile* file);
void undo_end_step(RecordFile* file);
void undo_step(RecordFile* file);
