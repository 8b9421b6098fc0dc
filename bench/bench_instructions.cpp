/*
 * Reads a hardware instruction count through one perf event descriptor, which whichever public
 * function is called first opens and which then stays open, so the functions may be called in any
 * order.
 */
#include "bench/bench_instructions.h"

#include <linux/perf_event.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

struct Counter {
    int fd = -1;
    bool tried = false;
    std::string reason;
};

Counter& counter()
{
    static Counter c;
    // A failure is remembered too: fd stays -1 and the reason is kept, so the kernel is asked only
    // once.
    if (c.tried) return c;
    c.tried = true;
    perf_event_attr attr;
    std::memset(&attr, 0, sizeof attr);
    attr.size = sizeof attr;
    attr.type = PERF_TYPE_HARDWARE;
    attr.config = PERF_COUNT_HW_INSTRUCTIONS;
    attr.exclude_kernel = 1;  // user space only: allowed at perf_event_paranoid 2
    attr.exclude_hv = 1;
    // Pid 0 with cpu -1 follows the calling thread on whatever CPU it runs, so the first caller
    // decides which thread is counted.
    const long fd = syscall(SYS_perf_event_open, &attr, 0, -1, -1, 0);
    if (fd < 0) {
        c.reason = std::string("perf_event_open: ") + std::strerror(errno);
        return c;
    }
    c.fd = static_cast<int>(fd);
    return c;
}

}  // namespace

bool instructions_available() { return counter().fd >= 0; }

const std::string& instructions_unavailable_reason() { return counter().reason; }

uint64_t instructions_so_far()
{
    Counter& c = counter();
    if (c.fd < 0) return 0;
    uint64_t value = 0;
    // Straight to the kernel: the benchmark's own read() counts file reads, and this is none.
    if (syscall(SYS_read, c.fd, &value, sizeof value) != static_cast<long>(sizeof value)) return 0;
    return value;
}
