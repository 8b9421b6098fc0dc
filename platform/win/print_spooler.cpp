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
// The library fills and reads these records directly, so the order and types of the fields must
// stay exactly as its interface has them, including fields this code never reads.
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
constexpr int ACTIVE_JOBS = 0;     // pending, held, processing, stopped
constexpr int FINISHED_JOBS = 1;   // completed, cancelled, aborted

// Only media is read here, but the library writes the whole record into memory the caller
// provides, so dropping a field would let it write past the end.
struct SpoolSize {
    char media[128];
    int width, length, bottom, left, right, top;
};

// The flags say which pointers may be called: loaded covers the first five, submits the next four.
// The last three may be called only while copy_dest_info is not null.
struct Spooler {
    bool loaded = false;
    SpoolDest* (*get_named_dest)(void* http, const char* name, const char* instance) = nullptr;
    void (*free_dests)(int count, SpoolDest* dests) = nullptr;
    const char* (*get_option)(const char* name, int count, SpoolOption* options) = nullptr;
    int (*get_jobs)(SpoolJob** jobs, const char* name, int mine, int which) = nullptr;
    void (*free_jobs)(int count, SpoolJob* jobs) = nullptr;
    // For listing queues and handing over documents (loaded beside the others).
    bool submits = false;
    int (*get_dests)(SpoolDest** dests) = nullptr;
    int (*print_file)(const char* name, const char* file, const char* title, int count, SpoolOption* options) = nullptr;
    int (*add_option)(const char* name, const char* value, int count, SpoolOption** options) = nullptr;
    void (*free_options)(int count, SpoolOption* options) = nullptr;
    // The default paper from the queue itself (its description), where the library has it.
    void* (*copy_dest_info)(void* http, SpoolDest* dest) = nullptr;
    int (*media_default)(void* http, SpoolDest* dest, void* info, unsigned flags, struct SpoolSize* size) = nullptr;
    void (*free_dest_info)(void* info) = nullptr;
};

// The lookup goes by name alone and nothing checks the signature, so each pointer type in Spooler
// must match the library's function. A missing symbol leaves null and ends the caller's && chain.
template <typename F>
bool bind(void* library, const char* symbol, F& function) {
    function = reinterpret_cast<F>(dlsym(library, symbol));
    return function != nullptr;
}

// Loading happens once, at the first call, and the outcome holds for the rest of the process, even
// a failure. The library is never closed, because the pointers are used until the end.
const Spooler& spooler() {
    static const Spooler s = [] {
        Spooler out;
        void* library = dlopen("libcups.so.2", RTLD_NOW | RTLD_GLOBAL);
        if (library == nullptr) return out;
        out.loaded = bind(library, "cupsGetNamedDest", out.get_named_dest) && bind(library, "cupsFreeDests", out.free_dests) &&
                     bind(library, "cupsGetOption", out.get_option) && bind(library, "cupsGetJobs", out.get_jobs) &&
                     bind(library, "cupsFreeJobs", out.free_jobs);
        out.submits = out.loaded && bind(library, "cupsGetDests", out.get_dests) && bind(library, "cupsPrintFile", out.print_file) &&
                      bind(library, "cupsAddOption", out.add_option) && bind(library, "cupsFreeOptions", out.free_options);
        // The three functions are useful only together. If one is missing, copy_dest_info is
        // cleared, so that testing this single pointer covers them all; loaded and submits keep
        // their values.
        if (out.loaded && !(bind(library, "cupsCopyDestInfo", out.copy_dest_info) && bind(library, "cupsGetDestMediaDefault", out.media_default) &&
                            bind(library, "cupsFreeDestInfo", out.free_dest_info))) {
            out.copy_dest_info = nullptr;
        }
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
    // For "office/draft" the queue is "office" and the instance "draft"; for plain "office" the
    // instance is empty and is passed on as null.
    const std::string instance = name.size() > queue.size() ? name.substr(queue.size() + 1) : std::string();
    SpoolDest* dest = s.get_named_dest(nullptr, queue.c_str(), instance.empty() ? nullptr : instance.c_str());
    if (dest == nullptr) return QueueState::Missing;
    const char* accepting = s.get_option("printer-is-accepting-jobs", dest->num_options, dest->options);
    // Only the exact text "false" counts as refusing; a queue without this option counts as
    // accepting. The comparison comes before free_dests because the text belongs to the record
    // being freed.
    const bool refusing = accepting != nullptr && std::strcmp(accepting, "false") == 0;
    s.free_dests(1, dest);
    return refusing ? QueueState::Refusing : QueueState::Accepting;
}

namespace {

// Calls `each` with every job of this user on `queue`: the unfinished ones, then the finished ones
// newest first (the print system answers a bounded number of jobs a question, and would cut the
// newest off a long history asked for at once). False when the print system does not answer.
template <typename F>
bool each_job(const std::string& name, F each) {
    // Callers check loaded first, since get_jobs is called here without a test. Each list is freed
    // once it has been walked, so the callback must copy what it wants to keep.
    const Spooler& s = spooler();
    bool answered = false;
    for (const int which : {ACTIVE_JOBS, FINISHED_JOBS}) {
        SpoolJob* jobs = nullptr;
        const int count = s.get_jobs(&jobs, queue_of(name).c_str(), 1, which);
        // A failed question does not end the loop: one answered list out of the two is enough for
        // true.
        if (count < 0) continue;
        answered = true;
        for (int i = 0; i < count; ++i) each(jobs[i]);
        if (count > 0) s.free_jobs(count, jobs);
    }
    return answered;
}

}  // namespace

int spooler_newest_job(const std::string& name) {
    if (!spooler().loaded) return -1;
    int newest = 0;
    const bool answered = each_job(name, [&](const SpoolJob& job) { newest = job.id > newest ? job.id : newest; });
    return answered ? newest : -1;
}

bool spooler_job_taken(const std::string& name, int newest_before) {
    if (!spooler().loaded) return false;
    bool taken = false;
    each_job(name, [&](const SpoolJob& job) {
        // With newest_before 15, job 16 counts while processing (5) or completed (9), but not when
        // cancelled (7); job 15 never counts.
        if (job.id > newest_before && job.state != JOB_CANCELLED && job.state != JOB_ABORTED) taken = true;
    });
    return taken;
}

QueueList spooler_queues() {
    QueueList list;
    const Spooler& s = spooler();
    if (!s.submits) return list;
    SpoolDest* dests = nullptr;
    const int count = s.get_dests(&dests);
    list.answered = true;
    for (int i = 0; i < count; ++i) {
        std::string name = dests[i].name != nullptr ? dests[i].name : "";
        if (dests[i].instance != nullptr) name += std::string("/") + dests[i].instance;
        // An entry without name or instance is left out, as an empty default_name already means
        // that there is no default.
        if (name.empty()) continue;
        if (dests[i].is_default) list.default_name = name;
        list.names.push_back(name);
    }
    if (count > 0) s.free_dests(count, dests);
    return list;
}

std::string spooler_default_paper(const std::string& name) {
    const Spooler& s = spooler();
    if (!s.loaded || name.empty()) return "";
    const std::string queue = queue_of(name);
    const std::string instance = name.size() > queue.size() ? name.substr(queue.size() + 1) : std::string();
    SpoolDest* dest = s.get_named_dest(nullptr, queue.c_str(), instance.empty() ? nullptr : instance.c_str());
    if (dest == nullptr) return "";
    std::string paper;
    std::vector<std::string> names;
    // The order is the preference: the loop below stops at the first name it recognises, so the
    // queue's options win over the description asked afterwards.
    for (const char* option : {"media", "PageSize", "media-default"}) {
        if (const char* value = s.get_option(option, dest->num_options, dest->options)) names.emplace_back(value);
    }
    if (s.copy_dest_info != nullptr) {
        if (void* info = s.copy_dest_info(nullptr, dest)) {
            // Zeroed first, so media is a terminated string from the start. emplace_back copies
            // it.
            SpoolSize size{};
            if (s.media_default(nullptr, dest, info, 0, &size)) names.emplace_back(size.media);
            s.free_dest_info(info);
        }
    }
    for (std::string v : names) {
        // Lower case lets one search match different spellings: "Letter" and "na_letter_8.5x11in"
        // both give "Letter", "iso_a4_210x297mm" gives "A4". A name with neither passes the choice
        // to the next one, and if none matches the result stays empty.
        for (char& c : v) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
        if (v.find("letter") != std::string::npos) paper = "Letter";
        else if (v.find("a4") != std::string::npos) paper = "A4";
        if (!paper.empty()) break;
    }
    s.free_dests(1, dest);
    return paper;
}

QueueFacts spooler_queue_facts(const std::string& name) {
    QueueFacts facts;
    facts.state = spooler_queue_state(name);
    // The paper is asked only of a queue that was found. Otherwise it stays empty, which spares a
    // further question to a print system that may not be answering.
    if (facts.state == QueueState::Accepting || facts.state == QueueState::Refusing) facts.paper = spooler_default_paper(name);
    return facts;
}

int spooler_submit(const std::string& name, const std::string& path, const std::string& title, int copies) {
    const Spooler& s = spooler();
    if (!s.submits) return 0;
    SpoolOption* options = nullptr;
    int count = 0;
    const std::string copies_text = std::to_string(copies < 1 ? 1 : copies);
    // add_option may move the list and returns its new length, so both options and count must be
    // carried from call to call. A copies value below 1 is sent as "1".
    count = s.add_option("copies", copies_text.c_str(), count, &options);
    count = s.add_option("collate", "true", count, &options);
    const int job = s.print_file(queue_of(name).c_str(), path.c_str(), title.c_str(), count, options);
    // The list is freed only after print_file has used it, whether or not the job was taken.
    s.free_options(count, options);
    return job > 0 ? job : 0;
}
