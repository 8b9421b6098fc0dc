// What the journal's writer (engine/journal.cpp) and its reader (engine/journal_recover.cpp) share
// besides the bytes (engine/journal_format.h).
#pragma once

#include <cstdint>

#include "engine/journal_format.h"

// Reads the catalogue's identity (HDR_ID_SIZE bytes at HDR_CATALOGUE_ID) into `id`: 0 or a read
// failure (a file too short to hold it reads as all zero).
int16_t jnl_catalogue_id(int16_t catalogue, uint8_t* id);
// Gives the catalogue an identity when it has none yet, synced before anything relies on it:
// 0 or the failure. `id` receives it.
int16_t jnl_ensure_catalogue_id(int16_t catalogue, uint8_t* id);
// Records in the journal `handle` that generation `g` is durable in the catalogue (no sync of its
// own: a lost record only means a replay that writes the same bytes again). Only after the sync of
// the catalogue that made it so (rule 5, engine/journal.h).
void jnl_write_checkpoint(int16_t handle, uint32_t g);

// Why committed bytes are written in place from the cache: the one writer (jnl_write_committed)
// keeps the order blocks first, header last for each. The cache itself writes one committed block
// alone when it gives its buffer to another block (an eviction, never the header), and recovery
// (also a shared locker finishing a change another process committed) writes the journal's frames
// in their order through jnl_replay_frame.
enum class JnlWhy {
    commit,        // a change just committed goes to its place now
    region_turn,   // a generation starts in the other region: everything in place and synced first
    checkpoint,    // a checkpoint, or the close
};
// Writes the handle's committed blocks that have not reached their place (dirty buffers, and the
// committed copies of blocks a change in progress holds), then, when every one of them got there,
// the committed header; for region_turn and checkpoint it then has the catalogue synced. 0 or the
// first failure (the header is then not written).
int16_t jnl_write_committed(RecordFile* file, JnlWhy why);
// Replay's part of the same order: one frame of a committed change into the catalogue, its blocks
// before its header frame (the change's last). 0 or the failure.
int16_t jnl_replay_frame(int16_t catalogue, const JnlFrame& frame);
