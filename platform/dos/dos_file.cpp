// Files: open with a sharing mode, create, seek, read, write, close, delete, flush, commit, dup.
#include <fcntl.h>
#include <stdio.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <time.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <string>

#include "platform/dos/dos.h"
#include "platform/dos/dos_fault_internal.h"
#include "platform/dos/dos_lock_internal.h"
#include "platform/dos/dos_record_internal.h"
#include "platform/dos/dos_view_internal.h"

namespace {

bool last_disk_full = false;

bool is_room_error(int error) { return error == ENOSPC || error == EDQUOT || error == EFBIG; }

// A file made with O_EXCL is on disk before its guard lock is taken: an opener that finds it in
// that moment holds a shared guard until it has read the too short header and let go. The new
// file waits for it this long (tries x pause) rather than be refused as if it were in use.
constexpr int NEW_FILE_GUARD_TRIES = 2000;
constexpr long NEW_FILE_GUARD_PAUSE_NS = 1000000L;  // 1 ms

// Hands a descriptor out as a 16-bit handle; one that does not fit is closed and refused.
int16_t as_handle(int fd) {
    if (fd < 0) return DOS_FAIL;
    if (fd > INT16_MAX) {
        ::close(fd);
        return DOS_FAIL;
    }
    return static_cast<int16_t>(fd);
}

int open_retrying(const char* name, int flags, mode_t mode) {
    int fd;
    do fd = ::open(name, flags | O_CLOEXEC, mode);
    while (fd < 0 && errno == EINTR);
    return fd;
}

// A descriptor opened without waiting (O_NONBLOCK), back to blocking transfers.
bool make_blocking(int fd) {
    const int flags = ::fcntl(fd, F_GETFL);
    return flags >= 0 && ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == 0;
}

// Takes the sharing mode's guard lock on a fresh descriptor; on refusal the descriptor is closed.
int16_t with_share(int fd, DosShare share) {
    const int16_t handle = as_handle(fd);
    if (handle < 0) return DOS_FAIL;
    if (dos_guard_take(handle, share) != 0) {
        ::close(fd);
        return DOS_FAIL;
    }
    return handle;
}

// Forces a handle's data to disk with `sync` (fdatasync or fsync), unless the fault seam fails `call`.
int16_t sync_retrying(int16_t handle, DosCall call, int (*sync)(int)) {
    DosFaultKind kind;
    last_disk_full = false;
    if (dos_fault_hits(call, &kind)) return DOS_FAIL;
    int rc;
    do rc = sync(handle);
    while (rc != 0 && errno == EINTR);
    if (rc != 0) {
        last_disk_full = is_room_error(errno);
        return DOS_FAIL;
    }
    dos_record_sync(handle);
    return 0;
}

}  // namespace

uint16_t dos_version() { return DOS_VERSION; }

int16_t dos_open(const char* name, DosShare share) {
    DosFaultKind kind;
    if (dos_fault_hits(DOS_CALL_OPEN, &kind)) return DOS_FAIL;
    if (name == nullptr) return DOS_FAIL;
    // Never waits on a pipe or a device put under the name: it is refused below.
    const int fd = open_retrying(name, (share == DOS_SHARE_READ_ONLY ? O_RDONLY : O_RDWR) | O_NONBLOCK, 0);
    if (fd < 0) return DOS_FAIL;
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || !make_blocking(fd)) {
        ::close(fd);
        return DOS_FAIL;
    }
    const int16_t handle = share == DOS_SHARE_UNGUARDED ? as_handle(fd) : with_share(fd, share);
    if (handle >= 0) dos_record_opened(name, handle);
    return handle;
}

namespace {

DosSideState side_state_of(const struct stat& st) {
    if (S_ISLNK(st.st_mode)) return DOS_SIDE_SYMLINK;
    if (!S_ISREG(st.st_mode)) return DOS_SIDE_NOT_REGULAR;
    if (st.st_nlink != 1) return DOS_SIDE_LINKED;
    return DOS_SIDE_OK;
}

}  // namespace

DosSideState dos_side_state(const char* name) {
    struct stat st;
    if (name == nullptr) return DOS_SIDE_FAILED;
    // A name too long for the system cannot stand for anything either.
    if (::lstat(name, &st) != 0)
        return errno == ENOENT || errno == ENOTDIR || errno == ENAMETOOLONG ? DOS_SIDE_MISSING : DOS_SIDE_FAILED;
    return side_state_of(st);
}

int16_t dos_open_side(const char* name, bool read_only, DosSideState* state) {
    DosSideState ignored;
    if (state == nullptr) state = &ignored;
    *state = DOS_SIDE_FAILED;
    DosFaultKind kind;
    if (dos_fault_hits(DOS_CALL_OPEN, &kind)) return DOS_FAIL;
    if (name == nullptr) return DOS_FAIL;
    const int fd = open_retrying(name, (read_only ? O_RDONLY : O_RDWR) | O_NOFOLLOW | O_NONBLOCK, 0);
    if (fd < 0) {
        const int error = errno;
        *state = dos_side_state(name);
        // Found as a regular file after all: the open was refused for another reason.
        if (*state == DOS_SIDE_OK) *state = error == ENOENT ? DOS_SIDE_MISSING : DOS_SIDE_FAILED;
        return DOS_FAIL;
    }
    struct stat st;
    if (fstat(fd, &st) != 0) {
        ::close(fd);
        return DOS_FAIL;
    }
    *state = side_state_of(st);
    if (*state != DOS_SIDE_OK || !make_blocking(fd)) {
        if (*state == DOS_SIDE_OK) *state = DOS_SIDE_FAILED;
        ::close(fd);
        return DOS_FAIL;
    }
    const int16_t handle = as_handle(fd);
    if (handle < 0) {
        *state = DOS_SIDE_FAILED;
        return DOS_FAIL;
    }
    dos_record_opened(name, handle);
    return handle;
}

int16_t dos_create_side(const char* name) {
    DosFaultKind kind;
    if (dos_fault_hits(DOS_CALL_CREATE, &kind)) return DOS_FAIL;
    if (name == nullptr) return DOS_FAIL;
    const int fd = open_retrying(name, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_NONBLOCK, 0666);
    if (fd < 0) return errno == EEXIST ? DOS_FILE_EXISTS : DOS_FAIL;
    const int16_t handle = as_handle(fd);
    if (handle < 0 || !make_blocking(fd)) {
        if (handle >= 0) ::close(fd);
        ::unlink(name);
        return DOS_FAIL;
    }
    dos_record_created(name, handle, false);
    return handle;
}

int16_t dos_create(const char* name) {
    DosFaultKind kind;
    if (dos_fault_hits(DOS_CALL_CREATE, &kind)) return DOS_FAIL;
    if (name == nullptr) return DOS_FAIL;
    // Truncate only once the file is ours: a file another opener holds is refused untouched.
    const bool existed = dos_recording() && dos_exists(name);
    const int16_t handle = with_share(open_retrying(name, O_RDWR | O_CREAT, 0666), DOS_SHARE_EXCLUSIVE);
    if (handle < 0) return DOS_FAIL;
    int rc;
    do rc = ::ftruncate(handle, 0);
    while (rc != 0 && errno == EINTR);
    if (rc != 0) {
        ::close(handle);
        return DOS_FAIL;
    }
    dos_record_created(name, handle, existed);
    return handle;
}

int16_t dos_create_new(const char* name) {
    DosFaultKind kind;
    if (dos_fault_hits(DOS_CALL_CREATE, &kind)) return DOS_FAIL;
    if (name == nullptr) return DOS_FAIL;
    const int fd = open_retrying(name, O_RDWR | O_CREAT | O_EXCL, 0666);
    if (fd < 0) return errno == EEXIST ? DOS_FILE_EXISTS : DOS_FAIL;
    const int16_t handle = as_handle(fd);
    if (handle < 0) {
        ::unlink(name);
        return DOS_FAIL;
    }
    for (int attempt = 0; attempt < NEW_FILE_GUARD_TRIES; ++attempt) {
        if (dos_guard_take(handle, DOS_SHARE_EXCLUSIVE) == 0) {
            dos_record_created(name, handle, false);
            return handle;
        }
        const timespec pause{0, NEW_FILE_GUARD_PAUSE_NS};
        nanosleep(&pause, nullptr);
    }
    // Still held: the empty file is given up, nothing having been written to it.
    ::unlink(name);
    ::close(fd);
    return DOS_FAIL;
}

int32_t dos_seek(int16_t handle, int32_t offset, DosOrigin origin) {
    DosFaultKind kind;
    const bool fault = dos_fault_hits(DOS_CALL_SEEK, &kind);
    if (fault && kind == DOS_FAULT_FAIL) return -1;
    const int whence = origin == DOS_SEEK_SET ? SEEK_SET : origin == DOS_SEEK_CUR ? SEEK_CUR : SEEK_END;
    const off_t pos = ::lseek(handle, offset, whence);
    if (pos < 0 || pos > INT32_MAX) return -1;
    return fault ? static_cast<int32_t>(pos) + 1 : static_cast<int32_t>(pos);
}

namespace {

// One read or write of `count` bytes, at `offset` or, when it is negative, at the file position.
ssize_t transfer_once(bool writing, int16_t handle, uint8_t* p, size_t count, int64_t offset) {
    if (writing) return offset < 0 ? ::write(handle, p, count) : ::pwrite(handle, p, count, offset);
    return offset < 0 ? ::read(handle, p, count) : ::pread(handle, p, count, offset);
}

// Reads until `count` bytes arrived or the file ended.
int32_t read_all(int16_t handle, void* dest, uint16_t count, int64_t offset) {
    DosFaultKind kind;
    if (dos_fault_hits(DOS_CALL_READ, &kind)) {
        if (kind == DOS_FAULT_FAIL) return -1;
        count = count / 2;
    }
    // A small read of a file read often comes from its view, with the same bytes (dos_view_internal.h).
    if (offset >= 0) {
        const int32_t viewed = dos_view_read(handle, offset, dest, count);
        if (viewed >= 0) return viewed;
    }
    auto* p = static_cast<uint8_t*>(dest);
    uint32_t done = 0;
    bool failed = false;
    while (done < count) {
        const ssize_t n = transfer_once(false, handle, p + done, count - done, offset < 0 ? -1 : offset + done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            failed = n < 0;
            break;
        }
        done += static_cast<uint32_t>(n);
    }
    if (offset >= 0 && done > 0) dos_view_learn(handle, offset + done);
    return failed && done == 0 ? -1 : static_cast<int32_t>(done);
}

// Writes until `count` bytes are stored or the disk is full.
int32_t write_all(int16_t handle, const void* src, uint16_t count, int64_t offset) {
    DosFaultKind kind;
    last_disk_full = false;
    if (dos_fault_hits(DOS_CALL_WRITE, &kind)) {
        if (kind == DOS_FAULT_FAIL) return -1;
        count = count / 2;
    }
    const uint16_t room = dos_fault_disk_room(count);
    if (room < count) last_disk_full = true;
    count = room;
    auto* p = static_cast<uint8_t*>(const_cast<void*>(src));  // only ever written from
    // Where the bytes go, for the recorder: a write at the file position goes where it stands.
    const int64_t at = offset >= 0 || !dos_recording() ? offset : ::lseek(handle, 0, SEEK_CUR);
    uint32_t done = 0;
    while (done < count) {
        const ssize_t n = transfer_once(true, handle, p + done, count - done, offset < 0 ? -1 : offset + done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            // A full disk is a short count, as on DOS; anything else is a refusal.
            if (is_room_error(errno)) {
                last_disk_full = true;
                break;
            }
            if (done > 0) break;
            return -1;
        }
        if (n == 0) break;
        done += static_cast<uint32_t>(n);
    }
    dos_fault_disk_used(done);
    if (offset >= 0 && done > 0) dos_view_learn(handle, offset + done);
    dos_record_write(handle, at, src, done);
    return static_cast<int32_t>(done);
}

}  // namespace

int32_t dos_read(int16_t handle, void* dest, uint16_t count) { return read_all(handle, dest, count, -1); }

int32_t dos_write(int16_t handle, const void* src, uint16_t count) { return write_all(handle, src, count, -1); }

int32_t dos_read_at(int16_t handle, int64_t offset, void* dest, uint16_t count) {
    if (offset < 0) return -1;
    return read_all(handle, dest, count, offset);
}

int32_t dos_write_at(int16_t handle, int64_t offset, const void* src, uint16_t count) {
    if (offset < 0) return -1;
    return write_all(handle, src, count, offset);
}

bool dos_write_all_at(int16_t handle, int64_t offset, const void* src, size_t count) {
    const auto* bytes = static_cast<const uint8_t*>(src);
    while (count > 0) {
        const uint16_t chunk = count > DOS_CHUNK ? DOS_CHUNK : static_cast<uint16_t>(count);
        if (dos_write_at(handle, offset, bytes, chunk) != chunk) return false;
        offset += chunk;
        bytes += chunk;
        count -= chunk;
    }
    return true;
}

bool dos_read_all_at(int16_t handle, int64_t offset, void* dest, size_t count) {
    auto* bytes = static_cast<uint8_t*>(dest);
    while (count > 0) {
        const uint16_t chunk = count > DOS_CHUNK ? DOS_CHUNK : static_cast<uint16_t>(count);
        if (dos_read_at(handle, offset, bytes, chunk) != chunk) return false;
        offset += chunk;
        bytes += chunk;
        count -= chunk;
    }
    return true;
}

int16_t dos_close(int16_t handle) {
    DosFaultKind kind;
    const bool fault = dos_fault_hits(DOS_CALL_CLOSE, &kind);
    dos_view_forget(handle);
    // Never retried: Linux releases the descriptor even when close reports an error.
    const int rc = ::close(handle);
    if (fault) return DOS_FAIL;
    if (rc != 0 && errno != EINTR) return DOS_FAIL;
    return 0;
}

int16_t dos_delete(const char* name) {
    if (name == nullptr) return DOS_FAIL;
    if (::unlink(name) != 0) return DOS_FAIL;
    dos_record_removed(name);
    return 0;
}

int16_t dos_rename(const char* from, const char* to) {
    if (from == nullptr || to == nullptr) return DOS_FAIL;
    if (::rename(from, to) != 0) return DOS_FAIL;
    dos_record_moved(from, to);
    return 0;
}

int16_t dos_link_new(const char* from, const char* to) {
    DosFaultKind kind;
    if (dos_fault_hits(DOS_CALL_CREATE, &kind)) return kind == DOS_FAULT_SHORT ? DOS_NOT_SUPPORTED : DOS_FAIL;
    if (from == nullptr || to == nullptr) return DOS_FAIL;
    if (::link(from, to) != 0) {
        if (errno == EEXIST) return DOS_FILE_EXISTS;
        // File systems without hard links (FAT, some network and FUSE ones) say so in these ways.
        if (errno == EPERM || errno == ENOTSUP || errno == EOPNOTSUPP || errno == ENOSYS || errno == EMLINK)
            return DOS_NOT_SUPPORTED;
        return DOS_FAIL;
    }
    dos_record_linked(from, to);
    return 0;
}

int16_t dos_rename_new(const char* from, const char* to) {
    DosFaultKind kind;
    if (dos_fault_hits(DOS_CALL_CREATE, &kind)) return kind == DOS_FAULT_SHORT ? DOS_NOT_SUPPORTED : DOS_FAIL;
    if (from == nullptr || to == nullptr) return DOS_FAIL;
    if (::renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) != 0) {
        if (errno == EEXIST) return DOS_FILE_EXISTS;
        // A file system or kernel that cannot rename without replacing refuses the flag.
        if (errno == EINVAL || errno == ENOSYS || errno == ENOTSUP || errno == EOPNOTSUPP) return DOS_NOT_SUPPORTED;
        return DOS_FAIL;
    }
    dos_record_moved(from, to);
    return 0;
}

int16_t dos_sync_data(int16_t handle) { return sync_retrying(handle, DOS_CALL_SYNC_DATA, ::fdatasync); }

int16_t dos_sync_all(int16_t handle) { return sync_retrying(handle, DOS_CALL_SYNC_ALL, ::fsync); }

int16_t dos_sync_directory(const char* name) {
    DosFaultKind kind;
    if (dos_fault_hits(DOS_CALL_SYNC_ALL, &kind)) return DOS_FAIL;
    if (name == nullptr || name[0] == '\0') return DOS_FAIL;
    const char* slash = std::strrchr(name, '/');
    std::string directory = slash == nullptr ? std::string(".") : std::string(name, slash == name ? 1 : static_cast<size_t>(slash - name));
    const int fd = open_retrying(directory.c_str(), O_RDONLY | O_DIRECTORY, 0);
    if (fd < 0) return DOS_FAIL;
    int rc;
    do rc = ::fsync(fd);
    while (rc != 0 && errno == EINTR);
    ::close(fd);
    if (rc != 0) return DOS_FAIL;
    dos_record_dir_synced();
    return 0;
}

int16_t dos_dup(int16_t handle) {
    if (handle < 0) return DOS_FAIL;
    return as_handle(::fcntl(handle, F_DUPFD_CLOEXEC, 0));
}

bool dos_disk_full() { return last_disk_full; }

int16_t dos_random(void* dest, uint16_t count) {
    auto* p = static_cast<uint8_t*>(dest);
    size_t done = 0;
    while (done < count) {
        const ssize_t n = ::getrandom(p + done, count - done, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return DOS_FAIL;
        done += static_cast<size_t>(n);
    }
    return 0;
}

int64_t dos_file_size(int16_t handle) {
    struct stat st;
    if (handle < 0 || fstat(handle, &st) != 0) return -1;
    return static_cast<int64_t>(st.st_size);
}

namespace {

void stamp_of(const struct stat& st, DosFileStamp* stamp) {
    stamp->device = static_cast<uint64_t>(st.st_dev);
    stamp->number = static_cast<uint64_t>(st.st_ino);
    stamp->size = static_cast<int64_t>(st.st_size);
    stamp->changed_ns = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
}

}  // namespace

int16_t dos_file_stamp(int16_t handle, DosFileStamp* stamp) {
    struct stat st;
    if (handle < 0 || stamp == nullptr || fstat(handle, &st) != 0) return DOS_FAIL;
    stamp_of(st, stamp);
    return 0;
}

int16_t dos_name_stamp(const char* name, DosFileStamp* stamp) {
    struct stat st;
    if (name == nullptr || stamp == nullptr || ::stat(name, &st) != 0) return DOS_FAIL;
    stamp_of(st, stamp);
    return 0;
}
