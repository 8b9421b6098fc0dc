// Byte-range locks and the guard byte behind the sharing modes, as open-file-description locks:
// they belong to one open of the file, so two opens in one process exclude each other as two
// processes would, and closing the handle drops them.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "platform/dos/dos.h"
#include "platform/dos/dos_fault_internal.h"
#include "platform/dos/dos_lock_internal.h"

namespace {

int16_t set_lock(int16_t handle, short type, int64_t offset, int64_t length) {
    if (handle < 0 || offset < 0 || length <= 0) return DOS_FAIL;
    struct flock fl = {};
    fl.l_type = type;
    fl.l_whence = SEEK_SET;
    fl.l_start = static_cast<off_t>(offset);
    fl.l_len = static_cast<off_t>(length);
    int rc;
    do rc = ::fcntl(handle, F_OFD_SETLK, &fl);
    while (rc != 0 && errno == EINTR);
    if (rc == 0) return 0;
    return (errno == EAGAIN || errno == EACCES) ? DOS_LOCK_VIOLATION : DOS_FAIL;
}

}  // namespace

int16_t dos_guard_take(int16_t handle, DosShare share) {
    const short type = share == DOS_SHARE_EXCLUSIVE ? F_WRLCK : F_RDLCK;
    return set_lock(handle, type, DOS_GUARD_OFFSET, 1) == 0 ? 0 : DOS_FAIL;
}

int16_t dos_lock(int16_t handle, int32_t offset, int32_t length) {
    DosFaultKind kind;
    if (dos_fault_hits(DOS_CALL_LOCK, &kind)) return DOS_FAIL;
    return set_lock(handle, F_WRLCK, offset, length);
}

int16_t dos_unlock(int16_t handle, int32_t offset, int32_t length) {
    DosFaultKind kind;
    if (dos_fault_hits(DOS_CALL_LOCK, &kind)) return DOS_FAIL;
    return set_lock(handle, F_UNLCK, offset, length) == 0 ? 0 : DOS_FAIL;
}
