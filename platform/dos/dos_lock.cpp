// Byte-range locks and the guard byte behind the sharing modes, as open-file-description locks:
// they belong to one open of the file, so two opens in one process exclude each other as two
// processes would, and closing the handle drops them.
#include <fcntl.h>
#include <signal.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>

#include "platform/dos/dos.h"
#include "platform/dos/dos_fault_internal.h"
#include "platform/dos/dos_lock_internal.h"

namespace {

struct flock lock_request(short type, int64_t offset, int64_t length) {
    struct flock fl = {};
    fl.l_type = type;
    fl.l_whence = SEEK_SET;
    fl.l_start = static_cast<off_t>(offset);
    fl.l_len = static_cast<off_t>(length);
    return fl;
}

int16_t set_lock(int16_t handle, short type, int64_t offset, int64_t length) {
    if (handle < 0 || offset < 0 || length <= 0) return DOS_FAIL;
    struct flock fl = lock_request(type, offset, length);
    int rc;
    do rc = ::fcntl(handle, F_OFD_SETLK, &fl);
    while (rc != 0 && errno == EINTR);
    if (rc == 0) return 0;
    return (errno == EAGAIN || errno == EACCES) ? DOS_LOCK_VIOLATION : DOS_FAIL;
}

// The timer's signal only has to interrupt the waiting fcntl, so its handler does nothing; it is
// installed without SA_RESTART, once.
void on_wait_timer(int) {}

int wait_signal() {
    static const int number = [] {
        struct sigaction action = {};
        action.sa_handler = on_wait_timer;
        sigemptyset(&action.sa_mask);
        action.sa_flags = 0;
        ::sigaction(SIGRTMIN + DOS_WAIT_SIGNAL_OFFSET, &action, nullptr);
        return SIGRTMIN + DOS_WAIT_SIGNAL_OFFSET;
    }();
    return number;
}

long long now_ms() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<long long>(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

// A timer that signals this thread after `milliseconds` and then every DOS_WAIT_TICK_MS, so that a
// signal that arrives just before the fcntl starts to wait is followed by another.
bool start_wait_timer(int32_t milliseconds, timer_t* timer) {
    struct sigevent event = {};
    event.sigev_notify = SIGEV_THREAD_ID;
    event.sigev_signo = wait_signal();
    event._sigev_un._tid = static_cast<pid_t>(::syscall(SYS_gettid));
    if (::timer_create(CLOCK_MONOTONIC, &event, timer) != 0) return false;
    struct itimerspec when = {};
    when.it_value.tv_sec = milliseconds / 1000;
    when.it_value.tv_nsec = static_cast<long>(milliseconds % 1000) * 1000000L + 1;
    when.it_interval.tv_nsec = DOS_WAIT_TICK_MS * 1000000L;
    if (::timer_settime(*timer, 0, &when, nullptr) == 0) return true;
    ::timer_delete(*timer);
    return false;
}

int16_t wait_for_lock(int16_t handle, short type, int64_t offset, int64_t length, int32_t milliseconds) {
    if (handle < 0 || offset < 0 || length <= 0) return DOS_FAIL;
    const int16_t first = set_lock(handle, type, offset, length);
    if (first != DOS_LOCK_VIOLATION || milliseconds <= 0) return first;
    timer_t timer;
    if (!start_wait_timer(milliseconds, &timer)) return DOS_FAIL;
    const long long deadline = now_ms() + milliseconds;
    struct flock fl = lock_request(type, offset, length);
    int16_t result = DOS_FAIL;
    for (;;) {
        if (::fcntl(handle, F_OFD_SETLKW, &fl) == 0) {
            result = 0;
            break;
        }
        if (errno != EINTR) break;
        // Another signal may have ended the wait early: wait on until the deadline.
        if (now_ms() >= deadline) {
            result = set_lock(handle, type, offset, length);
            break;
        }
    }
    ::timer_delete(timer);
    return result;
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

int16_t dos_lock_wait(int16_t handle, int32_t offset, int32_t length, int32_t milliseconds) {
    DosFaultKind kind;
    if (dos_fault_hits(DOS_CALL_LOCK, &kind)) return DOS_FAIL;
    return wait_for_lock(handle, F_WRLCK, offset, length, milliseconds);
}

int16_t dos_lock_shared_wait(int16_t handle, int32_t offset, int32_t length, int32_t milliseconds) {
    DosFaultKind kind;
    if (dos_fault_hits(DOS_CALL_LOCK, &kind)) return DOS_FAIL;
    return wait_for_lock(handle, F_RDLCK, offset, length, milliseconds);
}

int16_t dos_unlock(int16_t handle, int32_t offset, int32_t length) {
    DosFaultKind kind;
    if (dos_fault_hits(DOS_CALL_LOCK, &kind)) return DOS_FAIL;
    return set_lock(handle, F_UNLCK, offset, length) == 0 ? 0 : DOS_FAIL;
}

int16_t dos_lock_test(int16_t handle, int32_t offset, int32_t length) {
    if (handle < 0 || offset < 0 || length <= 0) return DOS_FAIL;
    // A write lock conflicts with every lock of another open, so the test sees readers too.
    struct flock fl = lock_request(F_WRLCK, offset, length);
    if (::fcntl(handle, F_OFD_GETLK, &fl) != 0) return DOS_FAIL;
    return fl.l_type == F_UNLCK ? 0 : 1;
}
