// The record-file engine's public face: status codes, the field dictionary, the open-file handle and
// the operations that the catalogue and the shell call.
//
// One catalogue is one file holding every record and every index in a single B-tree of 1024-byte
// blocks. Index numbers, all in that one tree:
//   1..15  user indexes (a field dictionary's key numbers; 0 = not keyed)
//   16     not used
//   17     record-lock table (shared access only)
//   18     free record numbers: one entry per deleted record number, empty key
//   19     records: one entry group per record, empty key, the packed image as data
//   20     not used; accepted by the positioning operations
//   21     never stored; "last" of index 20 searches for the start of index 21
#pragma once

#include <cstdint>

// ---- Status codes. Their values are shown to the user ("DataBase Error %d"), so they never change.
enum RfStatus : int16_t {
    RF_OK = 0,
    RF_FOUND_GREATER = 2,      // rf_find mode 3: positioned on the next greater key
    RF_FOUND_LESSER = 3,       // rf_find mode 5: positioned on the next smaller key
    RF_NOT_FOUND = -1,
    RF_BAD_ARGUMENT = -2,
    RF_NOT_OPEN = -3,
    RF_IO_ERROR = -4,
    RF_BAD_HEADER = -5,
    RF_SEEK_ERROR = -7,
    RF_SHORT_WRITE = -8,
    RF_SHORT_READ = -9,
    RF_PIECE_GAP = -12,
    RF_NO_CURRENT = -16,
    RF_NO_DATA = -18,
    RF_DICT_MISMATCH = -20,
    RF_BAD_CHECKSUM = -21,
    RF_BAD_DATA_TYPE = -22,
    RF_BAD_KEY_TYPE = -23,
    RF_BAD_DUP_RULE = -24,
    RF_BAD_LENGTH = -25,
    RF_STRING_TOO_LONG = -26,
    RF_BAD_KEY_NUMBER = -27,
    RF_RECORD_TOO_LONG = -28,
    RF_FILE_EXISTS = -29,
    RF_TREE_DAMAGED = -30,
    RF_NO_BLOCKS = -31,
    RF_DISK_FULL = -32,        // the device, quota or file-size limit is full; the change is not applied
    RF_NEEDS_RECOVERY = -33,   // read-only open: a crash left a journal that must be applied first
    RF_UNSAFE_JOURNAL = -34,   // something that is not a regular file with one name stands at the
                               // journal's name: no change can be made safely, none is made
    RF_OPEN_LOCK_FAILED = -101,
    RF_LOCK_FAILED = -102,
    RF_KEY_LOCKED = -104,
    RF_LOCKED_BY_SELF = -105,
    RF_NOT_LOCKED = -106,
    RF_RECORD_LOCKED = -107,
    RF_SLOT_LOST = -108,
};

// The status's name ("RF_FILE_EXISTS"), or "RF_UNKNOWN" for a value that is not a status.
const char* rf_status_name(int16_t status);

// ---- Index numbers.
constexpr int RF_MAX_USER_KEY = 15;
constexpr int RF_LOCK_INDEX = 17;
constexpr int RF_FREE_INDEX = 18;
constexpr int RF_DATA_INDEX = 19;
constexpr int RF_MAX_INDEX = 20;        // highest index number an operation accepts
constexpr int RF_CURSORS = 22;          // per-index arrays are indexed 0..21 by index number

// ---- Field dictionary.
// A caller describes its record as an array of FieldDesc in field order, ended by an entry whose
// data_type is 'E'. A field's number is its position in the array; that number is stored in every
// packed record, so the order of the array is part of the file's format.
//   data_type   'S' zero-terminated string, 'B' byte block, 'I'/'H' 16-bit, 'L' 32-bit,
//               'F' 32-bit float, 'D' 64-bit float, 'E' end of the dictionary
//   key_type    'N' not a key; any data type letter makes the field a key
//   dup_rule    'D' duplicates allowed, 'U' unique, 'N' no key
//   length      0..10240: 'S' storage size including the terminator; 'B' byte count
//   key_number  0..15: the index holding this field's key, 0 = none
//   location    the caller's storage of the value
struct FieldDesc {
    char data_type;
    char key_type;
    char dup_rule;
    int16_t length;
    int8_t key_number;
    void* location;
};

constexpr int16_t RF_MAX_FIELD_LENGTH = 10240;

// ---- The open-file handle. Owned by the caller, never allocated by the engine. Members are in the
// engine's declared order; the eight validity letters V A L I D A T E are spread through it and are
// checked, with `state`, before any operation touches the file.
constexpr int RF_FILE_NAME_SIZE = 4096;  // the whole name is kept: the journal and the position
                                         // file are named after it
constexpr int RF_FOUND_KEY_SIZE = 256;
constexpr int RF_CURSOR_KEY_SIZE = 102;

struct CacheBuffer;  // the engine's block buffers

// The engine's own state of one open file's journal (engine/journal.h); callers leave it alone.
struct RfJournalState {
    int16_t handle;                   // the journal file, -1 when not open
    int16_t region;                   // region the current generation writes into
    uint32_t generation;              // the current generation, 0 = none started by this handle
    int32_t next_frame;               // next frame slot of the region
    uint32_t chain;                   // checksum of the last frame written, the next one's seed
    uint32_t salt;
    uint32_t frames;                  // the region's frame slots
    int32_t prepared_frames;          // slots written with real bytes ahead of need
    uint32_t seen_generation;         // shared access: latest generation found applied
    uint8_t broken;                   // a failed sync left a commit in doubt: changes refused
    uint8_t header_unapplied;         // the committed header has not reached its place yet
    uint8_t frames_unsynced;          // frames of a change written since the journal's last sync
    uint8_t catalogue_synced;         // the catalogue was synced with every commit in place
    int64_t applied_at;               // steady-clock milliseconds of the last writing in place,
                                      // -1 = none yet
};

// The handle's state that a change alters besides its blocks, and that giving the change up puts
// back (engine/undo.h): the header copies, the cursors, the key locks and the record counts. The
// one list of it: RfChangeSnapshot's members and the copying both ways are made from it, and each
// member is checked to have the type of the RecordFile member of its name.
#define RF_CHANGE_STATE(X)                                                                          \
    X(int16_t, root_block, ) X(int16_t, tree_height, ) X(int16_t, next_free_block, )                \
    X(int16_t, block_extent, ) X(int32_t, next_record, ) X(int32_t, change_counter, )              \
    X(uint16_t, header_dirty, ) X(uint16_t, file_extended, )                                        \
    X(int16_t, cursor_slot, [RF_CURSORS]) X(int16_t, cursor_block, [RF_CURSORS])                    \
    X(int16_t, cursor_index, [RF_CURSORS]) X(uint8_t, cursor_deleted, [RF_CURSORS])                 \
    X(uint8_t, cursor_piece, [RF_CURSORS]) X(int32_t, cursor_record, [RF_CURSORS])                  \
    X(char, lock_state, [RF_CURSORS]) X(char, cursor_key_text, [RF_CURSORS][RF_CURSOR_KEY_SIZE])    \
    X(int32_t, index_count, [RF_CURSORS])

struct RfChangeSnapshot {
#define RF_SNAPSHOT_MEMBER(type, name, dims) type name dims;
    RF_CHANGE_STATE(RF_SNAPSHOT_MEMBER)
#undef RF_SNAPSHOT_MEMBER
};

// The letters and numbers of a handle's state.
constexpr char RF_STATE_OPEN = 'O';          // state
constexpr char RF_STATE_CLOSED = 'C';
constexpr char RF_ACCESS_EXCLUSIVE = 'E';    // access_mode: this process alone has the file
constexpr char RF_ACCESS_SHARED = 'S';       // access_mode: several processes, kept apart by locks
constexpr char RF_LOCK_HELD = 'L';           // file_lock, lock_state[]
constexpr char RF_LOCK_FREE = 'U';
// write_policy: how block writes reach the file. While a file is made they wait in the cache until
// its close; an open file commits them through the journal at the end of each change.
enum : int16_t { RF_WRITE_WHILE_MAKING = 0, RF_WRITE_SHARED = 1, RF_WRITE_EXCLUSIVE = 3 };

struct RecordFile {
    char valid_v;                     // 'V'
    char valid_a1;                    // 'A'
    int16_t op_index;                 // index number of the low-level operation in progress
    char* op_key;                     // its key text; after a search it points into found_key
    int32_t op_record;                // its record number (search key in, found entry's out)
    char* op_data;                    // its data buffer
    int16_t op_data_size;             // its capacity; 0 = position only
    char state;                       // RF_STATE_OPEN, RF_STATE_CLOSED
    int16_t data_length;              // total data length of the entry last gathered
    int16_t status;                   // status of the last low-level operation
    int16_t detail_status;            // lower-level cause behind the last failure, 0 when none
    char valid_l;                     // 'L'
    int16_t root_block;               // header copies
    char valid_i;                     // 'I'
    int16_t tree_height;
    int16_t next_free_block;
    int32_t next_record;
    int16_t block_extent;
    char valid_d;                     // 'D'
    int16_t file_handle;              // the operating system's handle, -1 after a failed open
    uint16_t header_dirty;            // the header must be written before close or commit
    uint16_t field_checks;            // 1 after every open: validate dictionaries
    char valid_a2;                    // 'A'
    int16_t op_piece;                 // piece byte: bit 7 last piece, bits 0..6 sequence number
    char found_key[RF_FOUND_KEY_SIZE];  // body of the entry last found (index byte .. data)
    int16_t cursor_slot[RF_CURSORS];
    int16_t cursor_block[RF_CURSORS];
    int16_t cursor_index[RF_CURSORS]; // -1 = the index has no cursor
    uint8_t cursor_deleted[RF_CURSORS];
    char file_name[RF_FILE_NAME_SIZE];
    int16_t write_policy;             // RF_WRITE_EXCLUSIVE, RF_WRITE_SHARED, RF_WRITE_WHILE_MAKING
    uint16_t file_extended;           // blocks added since the last commit
    char* work_buffer;                // caller's buffer for packed records
    int16_t work_buffer_size;
    char record_tag;                  // byte 4 of every packed record
    int32_t current_record;           // record that read/update/delete act on; -1 = none
    int32_t locked_record;            // shared access: record whose data entry is locked; -1 = none
    char* cursor_key[RF_CURSORS];     // element i points at cursor_key_text[i]
    int32_t cursor_record[RF_CURSORS];
    uint8_t cursor_piece[RF_CURSORS];
    int32_t change_counter;           // copy of the header's change counter
    int16_t lock_slot;                // shared access: slot 0..127
    char lock_state[RF_CURSORS];      // RF_LOCK_HELD: a key lock held on the cursor's entry
    char access_mode;                 // RF_ACCESS_EXCLUSIVE, RF_ACCESS_SHARED
    char file_lock;                   // RF_LOCK_HELD / RF_LOCK_FREE: the file's region lock
    uint8_t read_depth;
    uint8_t write_depth;
    uint16_t internal_access;         // 1 while an operation works on index 19 or 17 for itself
    char valid_t;                     // 'T'
    char valid_e;                     // 'E'
    char cursor_key_text[RF_CURSORS][RF_CURSOR_KEY_SIZE];
    // Members past the validity letters: the handle's access and batching state.
    uint8_t read_only;                // opened with rf_open_readonly: changes are refused
    uint8_t batch_open;               // between rf_begin_batch and rf_end_batch
    int16_t batch_failure;            // a change of the open batch failed for the disk or the file:
                                      // its status
    CacheBuffer* held_blocks;         // blocks the change in progress wrote, not yet committed
    int16_t held_count;
    int16_t held_new;                 // of them, blocks new to the file (at or past the committed
                                      // next_free_block: rule 9, engine/journal.h)
    uint8_t new_left_early;           // a new block of the batch left the cache, written in place
                                      // (rule 9): the commit syncs the catalogue before its frames
    RfJournalState journal;
    RfChangeSnapshot snapshot;        // the state as the outermost change (or batch) found it
    RfChangeSnapshot step_snapshot;   // the state as the batch's change in progress found it
    uint32_t step;                    // the number of that change, counting the handle's batch
                                      // changes (0: none yet)
    uint8_t step_open;                // a change of the open batch is in progress
    int32_t index_count[RF_CURSORS];  // records of each index as far as known, -1 = not known
    uint8_t journal_found;            // what the open found of a journal beside the file (RfJournalFound)
    uint32_t positions_refused;       // bit i: index i's summary in the position file disagreed with
                                      // the tree; it is built from the tree until the file is closed
    uint8_t counts_stale;             // a walk found a stored record count stale and corrected it here
    uint8_t counts_confirmed;         // the record counts were borne out by the tree (pos_confirm_counts)
};

// ---- The nine operations. Each returns a status (0 success) and leaves it in the handle.
int16_t rf_create(RecordFile* file, const char* name, char* work_buffer, int16_t work_buffer_size);
int16_t rf_open(RecordFile* file, const char* name, char* work_buffer, int16_t work_buffer_size);
int16_t rf_close(RecordFile* file);
int16_t rf_add(RecordFile* file, FieldDesc* fields);
int16_t rf_update(RecordFile* file, FieldDesc* fields);
int16_t rf_delete(RecordFile* file, FieldDesc* fields);
// mode: 1 equal, 2 after, 3 at or after, 4 before, 5 at or before
int16_t rf_find(RecordFile* file, int16_t index, const char* key, char key_type, int16_t mode);
// direction: 1 next, 2 previous, 3 first, 4 last
int16_t rf_step(RecordFile* file, int16_t index, int16_t direction);
int16_t rf_read(RecordFile* file, FieldDesc* fields);

// Shared access, for tools that let several processes use one catalogue (the program itself always
// opens exclusively). rf_open_shared opens like rf_open, but in shared access; where byte-range
// locks are not to be had it opens exclusively, and RF_OPEN_LOCK_FAILED means that failed too.
// A process that holds a catalogue in shared access keeps exclusive openers out, and one that holds
// it exclusively keeps shared openers out.
int16_t rf_open_shared(RecordFile* file, const char* name, char* work_buffer, int16_t work_buffer_size);
// Locks the current record against the other processes (its key lock on the record's data entry),
// until the handle moves on to another record, deletes it or closes. 0, RF_NO_CURRENT,
// RF_KEY_LOCKED when another process holds it, RF_LOCK_FAILED. A letter only in exclusive access.
int16_t rf_lock_record(RecordFile* file);

// Opens a catalogue that this process may only read (a read-only file, or one in a read-only
// directory). Every change through the handle fails with RF_BAD_ARGUMENT and touches nothing.
// RF_NEEDS_RECOVERY when a crash left a journal that must be applied first: nothing is read or
// changed then, and a read-write open (rf_open) applies it.
// A catalogue that other processes hold in shared access is opened as by rf_open_shared_readonly
// instead, so that it reads their changes whole and their live journal is no crash's; where it
// cannot be opened so (the shared locks need a handle open for writing), RF_OPEN_LOCK_FAILED, as a
// file in use. A file nobody holds so is read exclusively, its operations taking no locks.
int16_t rf_open_readonly(RecordFile* file, const char* name, char* work_buffer, int16_t work_buffer_size);
// Opens like rf_open_shared for a process that only reads (engine/lock.h): its operations take the
// file lock shared with other such readers, it takes no slot, and it writes nothing, neither a
// change nor the clearing of a commit mark, a dead owner's lock entry or a dead writer's journal.
// Changes fail as after rf_open_readonly; an operation that finds a journal a dead writer left to
// complete fails (RF_NEEDS_RECOVERY at open, RF_LOCK_FAILED later) until a writer completes it.
// Where the file cannot be opened for shared access it is opened as by rf_open_readonly.
int16_t rf_open_shared_readonly(RecordFile* file, const char* name, char* work_buffer, int16_t work_buffer_size);

// What an open found beside the catalogue under its journal's name (engine/journal.h), kept in the
// handle's journal_found until the next open.
enum RfJournalFound : uint8_t {
    RF_JOURNAL_NONE,         // no journal, or one with nothing left to do
    RF_JOURNAL_APPLIED,      // a crash left committed changes; the open applied them
    RF_JOURNAL_PENDING,      // committed changes wait, and the handle may not write (RF_NEEDS_RECOVERY)
    RF_JOURNAL_FOREIGN,      // belongs to another file (another catalogue, a namesake, not a journal)
    RF_JOURNAL_OLDER,        // the catalogue was changed since by another program: never applied
    RF_JOURNAL_OLD_LAYOUT,   // written by an older version, which cannot be told from another file's
};
// The sentence a tool shows for what the open found, "" when there is nothing to say:
// "a journal beside it belongs to another file; left alone" and the like.
const char* rf_journal_note(const RecordFile* file);
// Side files (the journal NAME-journal, the position files NAME-positions and NAME-positions-new)
// are used only when they are regular files with one name; anything else standing at such a name
// (a directory, a pipe, a device, a symbolic or hard link) is left alone, and the catalogue works
// without it (a journal that cannot be made safely refuses changes with RF_UNSAFE_JOURNAL). Each
// such finding is reported once per run: true with the next report in `out` ("x.db-positions is
// not a regular file; ignored"), false when there is none.
bool rf_take_side_report(char* out, int size);

// Batches: the changes between rf_begin_batch and rf_end_batch commit together, with one durable
// commit at rf_end_batch; a crash before it loses the batch's changes, never one committed before
// the batch began. A batch that changes more existing blocks than the block cache or one commit of
// the journal can hold commits in parts, each at the end of one of its changes, so what a crash
// leaves is always the changes up to some point of the batch (the blocks it adds need neither).
// rf_close with a batch open commits it. Changes outside a batch are durable one by one, each when
// its call returns. A change of the batch that fails is undone whole (engine/undo.h), the batch's
// other changes standing; when it failed for the disk or the file (a block that cannot be read, a
// damaged tree) rather than for what it asked (a key taken, a full file), rf_end_batch gives the
// batch up since its last commit and returns that failure.
// RF_BAD_ARGUMENT for a batch already open (begin), none open (end), or a read-only handle;
// otherwise rf_end_batch returns the commit's result: 0 exactly when the batch is durable.
int16_t rf_begin_batch(RecordFile* file);
int16_t rf_end_batch(RecordFile* file);

// True when the handle carries its eight validity letters and state RF_STATE_OPEN.
bool rf_is_open(const RecordFile* file);

// Counting and positioning by ordinal, for views that show an index page by page. Both answer from
// a summary of the index's leaves kept in memory (built on first use, one walk along the index's
// leaves), so they cost a binary search and one leaf, whatever the index's size. rf_count answers
// first from the record counts every commit stores beside the header (engine/hdr.h), so that
// counting right after an open reads nothing; it walks only when those cannot be trusted.
// rf_count: the number of records in index `index` (what rf_step first and next would visit) into
// *count: 0, or RF_BAD_ARGUMENT, RF_NOT_OPEN, RF_LOCK_FAILED, RF_TREE_DAMAGED, a read failure.
// Moves no cursor and leaves current_record as it was.
int16_t rf_count(RecordFile* file, int16_t index, int32_t* count);
// rf_position: positions index `index` on its record number `position` (0 = the first), exactly
// where rf_step first followed by `position` rf_step next would stand, and makes it the current
// record. 0; RF_NOT_FOUND when the index has no such record (the cursor then stays where it was
// and current_record is -1); or a failure as for rf_count.
int16_t rf_position(RecordFile* file, int16_t index, int32_t position);

// Find modes and step directions by name.
enum : int16_t { RF_FIND_EQUAL = 1, RF_FIND_AFTER = 2, RF_FIND_AT_OR_AFTER = 3, RF_FIND_BEFORE = 4,
                 RF_FIND_AT_OR_BEFORE = 5 };
enum : int16_t { RF_NEXT = 1, RF_PREV = 2, RF_FIRST = 3, RF_LAST = 4 };
