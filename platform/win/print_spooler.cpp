// The print system's answers about queues and jobs, through its client library loaded at run time,
// so that neither building nor running the program needs it.
#include <dlfcn.h>

#include <cstring>
#include <ctime>

#include "platform/win/print_spooler.h"

namespace {

// The client library's records as its interface defines them (a stable binary interface).
struct SpoolOption {
    char* name;
    char* value;
};
struct SpoolDest {
    char* name;
    char* instance;
    int is_default;
    int num_options;
    SpoolOption* options;
};
struct SpoolJob {
    int id;
    char* dest;
    char* title;
    char* user;
    char* format;
    int state;   // 3 pending, 4 held, 5 processing, 6 stopped, 7 cancelled, 8 aborted, 9 completed
    int size;
    int priority;
    time_t completed_time;
    time_t creation_time;
    time_t processing_time;
};
constexpr int JOB_CANCELLED = 7;
constexpr int JOB_ABORTED = 8;
constexpr int ALL_JOBS = -1;

struct Spooler {
    bool loaded = false;
    SpoolDest* (*get_named_dest)(void* http, const char* name, const char* instance) = nullptr;
    void (*free_dests)(int count, SpoolDest* dests) = nullptr;
    const char* (*get_option)(const char* name, int count, SpoolOption* options) = nullptr;
    int (*get_jobs)(SpoolJob** jobs, const char* name, int mine, int which) = nullptr;
    void (*free_jobs)(int count, SpoolJob* jobs) = nullptr;
};

template <typename F>
bool bind(void* library, const char* symbol, F& function) {
    function = reinterpret_cast<F>(dlsym(library, symbol));
    return function != nullptr;
}

const Spooler& spooler() {
    static const Spooler s = [] {
        Spooler out;
        void* library = dlopen("libcups.so.2", RTLD_NOW | RTLD_GLOBAL);
        if (library == nullptr) return out;
        out.loaded = bind(library, "cupsGetNamedDest", out.get_named_dest) && bind(library, "cupsFreeDests", out.free_dests) &&
                     bind(library, "cupsGetOption", out.get_option) && bind(library, "cupsGetJobs", out.get_jobs) &&
                     bind(library, "cupsFreeJobs", out.free_jobs);
        return out;
    }();
    return s;
}

// A queue may be named "queue/instance"; the print system keeps jobs by the queue alone.
std::string queue_of(const std::string& name) { return name.substr(0, name.find('/')); }

}  // namespace

QueueState spooler_queue_state(const std::string& name) {
    const Spooler& s = spooler();
    if (!s.loaded) return QueueState::Unknown;
    const std::string queue = queue_of(name);
    const std::string instance = name.size() > queue.size() ? name.substr(queue.size() + 1) : std::string();
    SpoolDest* dest = s.get_named_dest(nullptr, queue.c_str(), instance.empty() ? nullptr : instance.c_str());
    if (dest == nullptr) return QueueState::Missing;
    const char* accepting = s.get_option("printer-is-accepting-jobs", dest->num_options, dest->options);
    const bool refusing = accepting != nullptr && std::strcmp(accepting, "false") == 0;
    s.free_dests(1, dest);
    return refusing ? QueueState::Refusing : QueueState::Accepting;
}

int spooler_newest_job(const std::string& name) {
    const Spooler& s = spooler();
    if (!s.loaded) return -1;
    SpoolJob* jobs = nullptr;
    const int count = s.get_jobs(&jobs, queue_of(name).c_str(), 1, ALL_JOBS);
    int newest = 0;
    for (int i = 0; i < count; ++i) newest = jobs[i].id > newest ? jobs[i].id : newest;
    if (count > 0) s.free_jobs(count, jobs);
    return count < 0 ? -1 : newest;
}

bool spooler_job_taken(const std::string& name, int newest_before) {
    const Spooler& s = spooler();
    if (!s.loaded) return false;
    SpoolJob* jobs = nullptr;
    const int count = s.get_jobs(&jobs, queue_of(name).c_str(), 1, ALL_JOBS);
    bool taken = false;
    for (int i = 0; i < count; ++i) {
        if (jobs[i].id > newest_before && jobs[i].state != JOB_CANCELLED && jobs[i].state != JOB_ABORTED) taken = true;
    }
    if (count > 0) s.free_jobs(count, jobs);
    return taken;
}
