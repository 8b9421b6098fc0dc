// The DOS file services the engine and the program ask for, provided on POSIX.
//
//   DOS service                         here
//   open, compatibility mode            open(O_RDWR) + an OFD write lock on DOS_GUARD_OFFSET; when
//     (exclusive)                       another opener holds the guard the open is refused
//   open, deny-none mode (shared)       open(O_RDWR) + an OFD read lock on the same guard byte, so
//                                       shared openers coexist and an exclusive one is refused
//   open for reading only               open(O_RDONLY) + the same read lock as a shared open
//   create (truncate) / create new      open(O_RDWR|O_CREAT|O_TRUNC or O_EXCL, 0666), exclusive guard
//   seek, read, write, close, delete    lseek, read, write, close, unlink
//   second name, never replacing        link
//   read or write at a position         pread, pwrite (one call, the file position untouched); a
//                                       handle allowed a view that reads many small pieces of a
//                                       large file copies them from a read-only shared mapping of it
//                                       instead, with the same bytes and counts (dos_view_internal.h)
//   disk reset                          dos_sync_data: fdatasync of the given file (its bytes and
//                                       what reading them back needs, such as its size)
//   commit file                         dos_sync_all: fsync (the bytes and every attribute)
//   duplicate handle                    dup
//   byte-range lock / unlock            OFD locks (F_OFD_SETLK, never waiting)
//   byte-range lock, waiting            F_OFD_SETLKW: the kernel queues the request and grants it when
//                                       the holder lets go; a per-thread timer bounds the wait
//   version                             DOS_VERSION: "3.30 or later", with sharing and locks
//
// Handles are the descriptors themselves, as 16-bit values; a descriptor that does not fit is closed
// and the open fails. Calls interrupted by a signal are retried, except close, whose descriptor is
// gone either way on Linux and is therefore never closed twice.
//
// Fault seam (tests only): dos_fault_plan() arms one planned fault and, optionally, a disk that
// fills up; dos_fault_clear() disarms both. Calls are counted per kind from the last plan or clear.
//   DosFaultPlan plan;
//   plan.call = DOS_CALL_WRITE; plan.nth = 3; plan.kind = DOS_FAULT_SHORT;   // 3rd write is short
//   dos_fault_plan(plan);
//   ... code under test ...
//   dos_fault_clear();
// A failed call returns -1 and does nothing. A short read or write transfers half the bytes asked
// for (rounded down) and returns that count; a short seek moves the file position but reports a
// position one past the one asked for. For sync, commit, close, open and create, SHORT means FAIL
// (for dos_link_new, see there).
// DOS_CALL_LOCK counts dos_lock, dos_lock_wait, dos_lock_shared_wait and dos_unlock; a planned fault there fails with DOS_FAIL, as on a
// file system without byte-range locks.
// A planned close failure still releases the descriptor, as a failing close does on Linux.
// disk_space: the bytes all writes together may still store; a write beyond it stores what fits
// and returns that count (0 once the disk is full), as DOS does on a full disk.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr uint16_t DOS_VERSION = 330;         // major * 100 + minor
constexpr uint16_t DOS_VERSION_SHARING = 310; // sharing modes and region locks
constexpr uint16_t DOS_VERSION_COMMIT = 330;  // the commit-file call
constexpr int64_t DOS_GUARD_OFFSET = int64_t{1} << 40;  // far past any catalogue's data

// Results besides a count or 0.
constexpr int16_t DOS_FAIL = -1;
constexpr int16_t DOS_LOCK_VIOLATION = -33;   // byte-range lock held by another opener
constexpr int16_t DOS_FILE_EXISTS = -80;      // create-new on a name that exists
constexpr int16_t DOS_NOT_SUPPORTED = -50;    // the file system cannot do it (a second name)

// DOS_SHARE_READ_ONLY opens for reading only, denying writing to exclusive openers: it coexists with
// shared and other read-only openers, and keeps exclusive ones out.
// DOS_SHARE_UNGUARDED opens for reading and writing and takes no guard at all: for a file whose
// openers are kept apart by the locks of another file (a catalogue's journal, by the catalogue's).
enum DosShare : int { DOS_SHARE_EXCLUSIVE, DOS_SHARE_DENY_NONE, DOS_SHARE_READ_ONLY, DOS_SHARE_UNGUARDED };
enum DosOrigin : int { DOS_SEEK_SET, DOS_SEEK_CUR, DOS_SEEK_END };

uint16_t dos_version();

// Opens an existing file for reading and writing (for reading only with DOS_SHARE_READ_ONLY); the
// handle, or DOS_FAIL (also when the sharing mode is refused).
int16_t dos_open(const char* name, DosShare share);
// Creates or truncates a file, opened exclusively; the handle or DOS_FAIL.
int16_t dos_create(const char* name);
// Creates a file that must not exist yet, opened exclusively: the handle, DOS_FILE_EXISTS when the
// name exists (file, directory or anything else), or DOS_FAIL.
int16_t dos_create_new(const char* name);
// The new position, or -1.
int32_t dos_seek(int16_t handle, int32_t offset, DosOrigin origin);
// The byte count transferred (0..count), or -1.
int32_t dos_read(int16_t handle, void* dest, uint16_t count);
int32_t dos_write(int16_t handle, const void* src, uint16_t count);
// The same transfers at byte `offset` of the file, in one call that leaves the file position as it
// was. The fault seam counts them as reads and writes and treats them exactly as dos_read and
// dos_write; a negative offset fails (-1).
int32_t dos_read_at(int16_t handle, int64_t offset, void* dest, uint16_t count);
int32_t dos_write_at(int16_t handle, int64_t offset, const void* src, uint16_t count);
// A whole buffer at byte `offset`, in transfers of at most DOS_CHUNK bytes (each one counted by the
// fault seam): true when every byte moved. A read stops at the first short transfer.
constexpr uint16_t DOS_CHUNK = 65024;  // 127 sectors of 512 bytes
bool dos_write_all_at(int16_t handle, int64_t offset, const void* src, size_t count);
bool dos_read_all_at(int16_t handle, int64_t offset, void* dest, size_t count);
// `name` followed by `suffix` in `out` (`size` bytes, the terminating zero included): false when it
// does not fit. The names of a catalogue's journal and position file.
bool dos_name_with(const char* name, const char* suffix, char* out, size_t size);
int16_t dos_close(int16_t handle);   // 0 or DOS_FAIL; the handle is released either way
int16_t dos_delete(const char* name);
// Gives the file `from` the name `to` in one step, replacing a file `to` that exists (so that a
// file rewritten under a temporary name takes the place of the old one whole): 0 or DOS_FAIL.
int16_t dos_rename(const char* from, const char* to);
// Gives the file `from` the second name `to`, only if nothing of that name exists, so that a file
// made whole under a temporary name appears under its own name in one step and never replaces
// another: 0, DOS_FILE_EXISTS when `to` exists, DOS_NOT_SUPPORTED when the file system has no
// second names (hard links), or DOS_FAIL. Counted as a create; a planned SHORT fault there gives
// DOS_NOT_SUPPORTED.
int16_t dos_link_new(const char* from, const char* to);
// Moves the name of the file `from` to `to`, only if nothing of that name exists (`from` is then
// gone): for directories that give no second names. 0, DOS_FILE_EXISTS when `to` exists,
// DOS_NOT_SUPPORTED when the file system cannot rename without replacing, or DOS_FAIL. Counted as
// a create; a planned SHORT fault there gives DOS_NOT_SUPPORTED.
int16_t dos_rename_new(const char* from, const char* to);
// The file's bytes durable on the disk: dos_sync_data those a reader needs (fdatasync: the data and
// the size, the commit point of a change), dos_sync_all every attribute as well (fsync). 0 or
// DOS_FAIL.
int16_t dos_sync_data(int16_t handle);
int16_t dos_sync_all(int16_t handle);
// Forces the directory that holds `name` to disk (fsync of the directory), so that a file made,
// renamed or deleted there stays so after a power loss: 0 or DOS_FAIL. Counted as a commit.
int16_t dos_sync_directory(const char* name);
int16_t dos_dup(int16_t handle);         // a second handle on the same open file, or DOS_FAIL
// True when the last write or sync that failed or came back short did so for lack of room: the
// device or the quota is full, or the file reached its size limit (ENOSPC, EDQUOT, EFBIG; also the
// fault seam's disk_space). Cleared by every write or sync that succeeds in full.
bool dos_disk_full();
// Fills `dest` with `count` bytes from the system's random source (getrandom): 0 or DOS_FAIL.
int16_t dos_random(void* dest, uint16_t count);
// Lets the handle's small reads come from a view of its file once it has read enough of it
// (dos_view_internal.h): the mapping's pages then count in the process's resident memory, so only
// an opener whose cache may stay smaller for it asks. Until the handle is closed.
void dos_view_allow(int16_t handle);
// Whether the small reads of this handle now come from a view of its file: they then cost about a
// memory copy, and a cache of the file's bytes need not hold them all.
bool dos_read_viewed(int16_t handle);
// The file's size in bytes, or -1. Not counted by the fault seam.
int64_t dos_file_size(int16_t handle);
// What tells one state of a file's bytes from another, for a cache kept beside the file: the
// device and file number, the size, and the time of the last change to the nanosecond (a copy,
// a write or a file put in its place changes one of them).
struct DosFileStamp {
    uint64_t device = 0;
    uint64_t number = 0;
    int64_t size = 0;
    int64_t changed_ns = 0;
};
// The stamp of the open file, or of the file of that name: 0 or DOS_FAIL. Not counted by the fault
// seam.
int16_t dos_file_stamp(int16_t handle, DosFileStamp* stamp);
int16_t dos_name_stamp(const char* name, DosFileStamp* stamp);
// One byte-range lock of `length` bytes at `offset`: 0, DOS_LOCK_VIOLATION, or DOS_FAIL.
int16_t dos_lock(int16_t handle, int32_t offset, int32_t length);
int16_t dos_unlock(int16_t handle, int32_t offset, int32_t length);
// The same lock, waiting in the kernel's queue while another opener holds any of its bytes, at most
// `milliseconds`: 0, DOS_LOCK_VIOLATION when the time ran out first, or DOS_FAIL. The wait is ended
// by a timer's real-time signal (SIGRTMIN + 5, whose handler does nothing) sent to the waiting
// thread only.
int16_t dos_lock_wait(int16_t handle, int32_t offset, int32_t length, int32_t milliseconds);
// The same wait for a lock that other such locks share: any number of openers may hold it together,
// while it keeps out, and is kept out by, the lock of dos_lock and dos_lock_wait on those bytes.
int16_t dos_lock_shared_wait(int16_t handle, int32_t offset, int32_t length, int32_t milliseconds);
// Whether another opener holds any lock, shared or not, on the `length` bytes at `offset`: a test
// that takes nothing and works on a handle opened for reading only. It is no lock call of the fault
// seam. 1 held, 0 free, DOS_FAIL when the test itself fails.
int16_t dos_lock_test(int16_t handle, int32_t offset, int32_t length);

// ---- Side files: the files a program keeps beside a document of its own (a journal, a cache),
// under names anybody may have put something else at. They are opened without following a symbolic
// link and without waiting on a pipe or a device (O_NOFOLLOW, O_NONBLOCK, then back to blocking),
// and used only when they are a regular file with one name (fstat after the open): whatever else
// stands at the name is left alone and said. They take no guard lock: their users keep them apart
// by the locks of the document.
enum DosSideState : int {
    DOS_SIDE_OK,           // a regular file with one name, now open
    DOS_SIDE_MISSING,      // nothing of that name
    DOS_SIDE_NOT_REGULAR,  // a directory, a pipe, a device or a socket
    DOS_SIDE_SYMLINK,      // a symbolic link
    DOS_SIDE_LINKED,       // a regular file with more than one name (a hard link)
    DOS_SIDE_FAILED,       // could not be opened or looked at (permissions, I/O)
};
// Opens the side file `name` for reading and writing, or for reading only: the handle, or DOS_FAIL
// with *state saying why. Counted as an open.
int16_t dos_open_side(const char* name, bool read_only, DosSideState* state);
// Makes the new, empty side file `name`, which must not exist (O_EXCL, never through a link): the
// handle, DOS_FILE_EXISTS when something stands at the name, or DOS_FAIL. Counted as a create.
int16_t dos_create_side(const char* name);
// What stands at `name`, without opening it: DOS_SIDE_OK for a regular file with one name.
DosSideState dos_side_state(const char* name);

// ---- Fault seam.
enum DosCall : int {
    DOS_CALL_SEEK, DOS_CALL_READ, DOS_CALL_WRITE, DOS_CALL_SYNC_DATA, DOS_CALL_SYNC_ALL, DOS_CALL_CLOSE,
    DOS_CALL_OPEN, DOS_CALL_CREATE, DOS_CALL_LOCK, DOS_CALL_KINDS
};
enum DosFaultKind : int { DOS_FAULT_FAIL, DOS_FAULT_SHORT };

struct DosFaultPlan {
    DosCall call = DOS_CALL_WRITE;  // which kind of call the fault hits
    int nth = 0;                    // 1 = the first such call after dos_fault_plan; 0 = no fault
    DosFaultKind kind = DOS_FAULT_FAIL;
    bool and_later = false;         // every later call of that kind fails too
    int calls = 1;                  // without and_later: this many calls from the nth on fail
    int64_t disk_space = -1;        // bytes writes may still store; -1 = unlimited
};

void dos_fault_plan(const DosFaultPlan& plan);
void dos_fault_clear();
// Calls of that kind since the last dos_fault_plan or dos_fault_clear.
int dos_call_count(DosCall call);

// ---- Names.
// True when something of that name exists (file, directory or anything else).
bool dos_exists(const char* name);
// Seconds since the file `name` was last written, or -1 when it cannot be told.
int64_t dos_age_seconds(const char* name);
// Calls `found(path, context)` for each entry of the directory that holds `name` whose last part
// begins with `prefix` and ends with `suffix`, `path` being the directory part of `name` followed
// by that last part; the entries "." and ".." never. False when the directory cannot be read.
using DosFound = void (*)(const char* path, void* context);
bool dos_find_names(const char* name, const char* prefix, const char* suffix, DosFound found, void* context);
// True when no process numbered `pid` exists (kill(pid, 0) fails with ESRCH), so that a file named
// after it was left by a process that has gone. False for a live process, for one this process may
// not signal, and for a number that names no single process (0 or less).
bool dos_process_gone(long pid);

// What stands under a name, as this process may use it: for saying why a file cannot be opened.
enum DosNameState : int {
    DOS_NAME_MISSING,      // no such file (or a part of the path is not a directory)
    DOS_NAME_NO_ACCESS,    // the file, or a directory on its path, may not be read
    DOS_NAME_DIRECTORY,    // a directory
    DOS_NAME_NOT_A_FILE,   // a device, a pipe, a socket
    DOS_NAME_READ_ONLY,    // a file this process may read but not write (mode, file system)
    DOS_NAME_READ_WRITE,   // a file this process may read and write
};
// Found by trying to open the file for reading and then for writing (never creating, truncating or
// locking it), so that permissions, access lists and read-only file systems all count.
DosNameState dos_name_state(const char* name);
// True when this process may make files in the folder that holds `name` (a journal beside it).
bool dos_folder_writable(const char* name);
// The absolute form of `name` (relative names are taken from the current directory), NUL-terminated
// in `out` of `size` bytes; false, and `out` "", when the current directory cannot be read or the
// result does not fit.
bool dos_full_name(const char* name, char* out, int size);
