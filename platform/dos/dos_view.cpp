// Views: small reads at a position copied from a read-only shared mapping of the file
// (dos_view_internal.h). A copy that faults because the file became shorter under the mapping is
// left by a jump out of the SIGBUS handler; a fault anywhere else goes to whoever handled SIGBUS
// before.
#include <setjmp.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>

#include <atomic>
#include <cstring>
#include <mutex>

#include "platform/dos/dos.h"
#include "platform/dos/dos_view_internal.h"

namespace {

struct View {
    const uint8_t* base = nullptr;  // DOS_VIEW_SPAN bytes mapped from offset 0; nullptr = none
    int64_t known = 0;              // bytes from the start known to exist, at most DOS_VIEW_SPAN
    int64_t small_reads = 0;        // counted towards making the view
    int64_t reads_wanted = DOS_VIEW_AFTER_READS;  // before the next try
    bool allowed = false;           // by the opener (dos_view_allow)
    bool refused = false;           // the file cannot be mapped: pread for good
};

View views[DOS_VIEW_HANDLES];

// The copy in progress on this thread, to jump out of when it faults.
thread_local sigjmp_buf* copy_escape = nullptr;
struct sigaction bus_before;
bool bus_handled = false;

void on_bus(int sig, siginfo_t* info, void*) {
    if (copy_escape != nullptr) siglongjmp(*copy_escape, 1);
    // Not a copy from a view: the handling that was there before takes this fault and every later
    // one. A fault returns to the instruction, which faults again; a signal sent is sent again.
    sigaction(SIGBUS, &bus_before, nullptr);
    if (info == nullptr || info->si_code <= 0) raise(sig);
}

// SIGBUS caught once for the process; SA_NODEFER, so that jumping out of the handler leaves the
// signal mask as it was without saving it at every copy.
bool bus_handler_ready() {
    static std::once_flag once;
    std::call_once(once, [] {
        struct sigaction action {};
        action.sa_sigaction = on_bus;
        action.sa_flags = SA_SIGINFO | SA_NODEFER;
        sigemptyset(&action.sa_mask);
        bus_handled = sigaction(SIGBUS, &action, &bus_before) == 0;
    });
    return bus_handled;
}

bool guarded_copy(void* dest, const uint8_t* src, uint32_t count) {
    sigjmp_buf escape;
    if (sigsetjmp(escape, 0) != 0) {
        copy_escape = nullptr;
        return false;
    }
    copy_escape = &escape;
    std::atomic_signal_fence(std::memory_order_seq_cst);
    std::memcpy(dest, src, count);
    std::atomic_signal_fence(std::memory_order_seq_cst);
    copy_escape = nullptr;
    return true;
}

// The view of a regular file large enough to be worth one, once the handle has read enough of it.
// Until then it is tried again after more reads; a file that cannot be mapped never again.
void make_view(int16_t handle, View& v) {
    struct stat st;
    if (::fstat(handle, &st) != 0 || !S_ISREG(st.st_mode) || !bus_handler_ready()) {
        v.refused = true;
        return;
    }
    const int64_t wanted = st.st_size / DOS_VIEW_BYTES_PER_READ;
    if (st.st_size < DOS_VIEW_MIN_FILE || v.small_reads < wanted) {
        v.reads_wanted = v.small_reads + (wanted > v.small_reads ? wanted - v.small_reads : DOS_VIEW_AFTER_READS);
        return;
    }
    void* base = ::mmap(nullptr, static_cast<size_t>(DOS_VIEW_SPAN), PROT_READ, MAP_SHARED, handle, 0);
    if (base == MAP_FAILED) {
        v.refused = true;
        return;
    }
    v.base = static_cast<const uint8_t*>(base);
    v.known = st.st_size < DOS_VIEW_SPAN ? st.st_size : DOS_VIEW_SPAN;
}

View* view_of(int16_t handle) { return handle >= 0 && handle < DOS_VIEW_HANDLES ? &views[handle] : nullptr; }

}  // namespace

int32_t dos_view_read(int16_t handle, int64_t offset, void* dest, uint32_t count) {
    View* v = view_of(handle);
    if (v == nullptr || count == 0 || count > DOS_VIEW_MAX_READ || offset < 0) return -1;
    if (v->base == nullptr) {
        if (!v->allowed || v->refused || ++v->small_reads < v->reads_wanted) return -1;
        make_view(handle, *v);
        if (v->base == nullptr) return -1;
    }
    if (offset > v->known - static_cast<int64_t>(count)) return -1;
    if (!guarded_copy(dest, v->base + offset, count)) {
        v->known = 0;  // the file is shorter than it was: learnt again from what pread finds
        return -1;
    }
    return static_cast<int32_t>(count);
}

void dos_view_learn(int16_t handle, int64_t end) {
    View* v = view_of(handle);
    if (v == nullptr || v->base == nullptr || end <= v->known) return;
    v->known = end < DOS_VIEW_SPAN ? end : DOS_VIEW_SPAN;
}

void dos_view_forget(int16_t handle) {
    View* v = view_of(handle);
    if (v == nullptr) return;
    if (v->base != nullptr) ::munmap(const_cast<uint8_t*>(v->base), static_cast<size_t>(DOS_VIEW_SPAN));
    *v = View{};
}

void dos_view_allow(int16_t handle) {
    View* v = view_of(handle);
    if (v != nullptr) v->allowed = true;
}

bool dos_read_viewed(int16_t handle) {
    const View* v = view_of(handle);
    return v != nullptr && v->base != nullptr;
}
