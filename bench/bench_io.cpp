/*
 * Counts file calls by standing in front of the C library: each wrapper adds one to a shared
 * counter, then calls the real function through a pointer found on first use. io_counts copies the
 * running totals, which are never reset. To measure a piece of work, take a copy before and after
 * it and pass both to io_difference.
 */
#include "bench/bench_io.h"

#include <dlfcn.h>
#include <sys/types.h>

#include <atomic>

namespace {

std::atomic<uint64_t> write_calls{0}, read_calls{0}, seek_calls{0}, datasync_calls{0}, sync_calls{0};

// The C library's definition of `name`, looked up once.
template <typename F> F next_definition(F* cache, const char* name)
{
    // RTLD_NEXT searches after the executable itself; an ordinary lookup could find the wrapper
    // again and recurse without end.
    if (*cache == nullptr)
        *cache = reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
    return *cache;
}

}  // namespace

extern "C" {

// The count is raised before the call is forwarded, so calls that fail are counted too.
#define BENCH_FORWARD(counter, ret, name, params, args)                                   \
    ret name params                                                                       \
    {                                                                                     \
        static ret(*real) params = nullptr;                                               \
        counter.fetch_add(1, std::memory_order_relaxed);                                  \
        return next_definition(&real, #name) args;                                        \
    }

BENCH_FORWARD(write_calls, ssize_t, write, (int fd, const void* buf, size_t n), (fd, buf, n))
BENCH_FORWARD(write_calls, ssize_t, pwrite, (int fd, const void* buf, size_t n, off_t at), (fd, buf, n, at))
BENCH_FORWARD(write_calls, ssize_t, pwrite64, (int fd, const void* buf, size_t n, off64_t at), (fd, buf, n, at))
BENCH_FORWARD(read_calls, ssize_t, read, (int fd, void* buf, size_t n), (fd, buf, n))
BENCH_FORWARD(read_calls, ssize_t, pread, (int fd, void* buf, size_t n, off_t at), (fd, buf, n, at))
BENCH_FORWARD(read_calls, ssize_t, pread64, (int fd, void* buf, size_t n, off64_t at), (fd, buf, n, at))
BENCH_FORWARD(seek_calls, off_t, lseek, (int fd, off_t at, int whence), (fd, at, whence))
BENCH_FORWARD(seek_calls, off64_t, lseek64, (int fd, off64_t at, int whence), (fd, at, whence))
BENCH_FORWARD(sync_calls, int, fsync, (int fd), (fd))
BENCH_FORWARD(datasync_calls, int, fdatasync, (int fd), (fd))

#undef BENCH_FORWARD
}

IoCounts io_counts()
{
    return IoCounts{write_calls.load(), read_calls.load(), seek_calls.load(), datasync_calls.load(),
                    sync_calls.load()};
}

// The arguments must be in this order: the fields are unsigned, so a swapped pair would wrap to
// huge values.
IoCounts io_difference(const IoCounts& later, const IoCounts& earlier)
{
    return IoCounts{later.writes - earlier.writes, later.reads - earlier.reads,
                    later.seeks - earlier.seeks, later.datasyncs - earlier.datasyncs,
                    later.syncs - earlier.syncs};
}
