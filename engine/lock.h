// Shared access: several processes on one catalogue file, kept apart by byte-range locks.
//
// Locks on the file. They are operating-system locks on single bytes and never change a byte:
//   byte HDR_FILE_LOCK_BYTE (1)             the file lock: one process at a time holds it, from the
//                                           first begin step of an outermost operation to its last
//                                           end step; a handle opened only to read
//                                           (rf_open_shared_readonly) takes it as a shared lock,
//                                           which other such readers hold at the same time and which
//                                           keeps every writer out, as a writer's keeps them out
//   byte LOCK_QUEUE_BYTE (2)                the queue: held by the one process that waits next for
//                                           the file lock, only while it waits
//   byte HDR_SLOT_BYTES + s, s = 0..127     the slot lock of slot s: held by the shared handle that
//                                           took slot s, from open to close, so that the others can
//                                           tell that the slot's owner is alive
//
// Lock word: the 16 bits at HDR_LOCK_WORD (1020) read HDR_COMMIT_MARK while a process commits by
// re-opening its handle. This platform commits with one call and never writes the mark; an open
// still waits for a mark that another program left, and clears one that stays.
//
// Lock table, index RF_LOCK_INDEX (17): one entry per key lock. A key lock protects one entry
// (index i, key text K, record number r) of the tree; its lock entry is
//   key text   the byte i followed by K
//   record     r
//   data       LOCK_OWNER_SIZE bytes, little-endian: the owner's slot number
// A lock entry whose owner's slot byte is free was left by a process that has gone away; anyone
// may remove it.
//
// Lock order: the queue, then the file lock, then lock-table entries (inside the file lock); slot
// locks are taken only at open. The file lock waits without limit; slots and key locks never wait.
//
// Waiting for the file lock: the kernel queues the request (dos_lock_wait) and grants it as soon as
// the holder lets go, in rounds of LOCK_WAIT_ROUND_MS, repeated for as long as another holds it.
// A waiter first takes the queue byte, waiting likewise, and holds it until it has the file lock:
// so a process that has just released the file lock and wants it again joins the queue behind the
// process already waiting, instead of taking the lock back before the woken waiter can run. Another
// program that only polls byte 1 still sees the file lock where it always was.
#pragma once

#include <cstdint>

#include "engine/rf.h"

constexpr int LOCK_QUEUE_BYTE = 2;
constexpr int LOCK_WAIT_ROUND_MS = 10000;         // one round of waiting for the file lock
constexpr int LOCK_WORD_READS = 5000;             // reads of the lock word before it is cleared
constexpr int LOCK_OWNER_SIZE = 2;                // data of a lock entry: the owner's slot
constexpr int LOCK_KEY_SIZE = RF_CURSOR_KEY_SIZE + 1;  // index byte, key text, zero

// RF_LOCK_FAILED below is a lock the operating system refused, never one that another opener holds:
// that one is waited for (the file lock) or reported as RF_KEY_LOCKED or RF_RECORD_LOCKED.
//
// Locks the file lock's byte, through the queue, waiting as long as another opener holds it (for
// `reading`, only a writer's lock is waited for): 0, or RF_LOCK_FAILED when a request fails for any
// other reason (nothing is left locked then).
int16_t lock_file_byte_wait(int16_t os_handle, bool reading = false);

// Shared access, file lock RF_LOCK_FREE: takes the file lock, waiting, sets file_lock RF_LOCK_HELD and,
// when `refresh`, re-reads the header (hdr_refresh). 0; RF_LOCK_FAILED when the lock was refused; or the refresh's
// failure, after which the lock is given up again unless an operation is still under way.
// Nothing in exclusive access or while the lock is held.
int16_t file_lock_take(RecordFile* file, bool refresh);
// Shared access, file lock held: unlocks byte 1; on success file_lock RF_LOCK_FREE. 0 or RF_LOCK_FAILED.
int16_t file_lock_release(RecordFile* file);
// The end of the open's own change in shared access: what it changed is committed, the file lock
// released when no read is under way. The first failure.
int16_t file_write_back(RecordFile* file);

// Slots. slot_take locks the first free byte HDR_SLOT_BYTES + s without waiting: lock_slot = s and
// 0, or lock_slot = -1 and RF_LOCK_FAILED when all HDR_SLOTS are held. slot_release unlocks it: 0 or
// RF_LOCK_FAILED.
int16_t slot_take(RecordFile* file);
int16_t slot_release(RecordFile* file);
// True when slot `slot` is held by a live handle (this handle's own slot included).
bool slot_alive(RecordFile* file, int16_t slot);

// Waits for the lock word while it reads HDR_COMMIT_MARK, at most LOCK_WORD_READS reads, then
// writes 0 into it (a handle opened only to read goes on and leaves it). 0, RF_SHORT_READ when the
// file ends before the word, or RF_IO_ERROR.
int16_t lock_word_wait(RecordFile* file);

// Removes every lock entry whose owner is this handle's slot (left by an earlier holder of it).
int16_t lock_purge_slot(RecordFile* file);

// The shared-access halves of the key-lock operations (the checks of op.h are made by the callers).
int16_t key_lock_shared(RecordFile* file, int16_t index);
int16_t key_unlock_shared(RecordFile* file, int16_t index);
int16_t key_lock_test_shared(RecordFile* file, int16_t index);
// The key lock of (index, key text, record), whoever's cursor stands on it: RF_LOCKED_BY_SELF when
// this handle owns the lock entry, RF_KEY_LOCKED when a live process does, else RF_NOT_LOCKED (a dead
// owner's entry is removed).
int16_t key_lock_probe(RecordFile* file, int16_t index, const char* key, int32_t record);

// The search position just after (key text, record) in shared access, where a next step
// continues: record + 1, or, when that would overflow, the key text extended by the character
// 0x01 and record 0. `text` holds RF_CURSOR_KEY_SIZE bytes. False when the text cannot grow.
bool lock_position_after(char* text, int32_t* record);

// True when the handle is shared and the running operation is the outermost one: cursors were set
// under an earlier file lock, so their blocks and slots cannot be trusted, only their saved key
// texts and record numbers.
bool shared_cursor_stale(const RecordFile* file);
