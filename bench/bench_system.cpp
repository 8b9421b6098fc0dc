/*
 * Gets its figures from the kernel: text files under /proc/self are scanned line by line for a
 * label and the number after it is parsed, while statfs, readlink and a spawned child supply the
 * rest. No variables are shared between the functions, but order matters for memory: a successful
 * reset_peak_rss changes what a later peak_rss_kib reports. Failures come back as false, -1 or an
 * empty string, and nothing is printed.
 */
#include "bench/bench_system.h"

#include <limits.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/vfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>

extern char** environ;

namespace {

// statfs f_type values (linux/magic.h).
constexpr long TMPFS_MAGIC_NUMBER = 0x01021994;
constexpr long RAMFS_MAGIC_NUMBER = 0x858458f6;
constexpr long EXT4_MAGIC_NUMBER = 0xEF53;
constexpr long XFS_MAGIC_NUMBER = 0x58465342;
constexpr long BTRFS_MAGIC_NUMBER = 0x9123683E;
constexpr long OVERLAY_MAGIC_NUMBER = 0x794c7630;

}  // namespace

double now_seconds()
{
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

bool reset_peak_rss()
{
    // Writing 5 to clear_refs resets VmHWM to the current resident size (Linux 4.0 and later).
    std::ofstream out("/proc/self/clear_refs");
    out << "5";
    // The write may sit in the stream's buffer until here, so a refusal by the kernel shows in the
    // stream's state only after the flush.
    out.flush();
    return static_cast<bool>(out);
}

long peak_rss_kib()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0)
            return std::strtol(line.c_str() + 6, nullptr, 10);
    // Reached only when no VmHWM line was found; Linux gives ru_maxrss in KiB too, so nothing is
    // converted.
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

bool examine_directory(const std::string& directory, std::string* type, bool* memory_only)
{
    struct statfs info{};
    if (statfs(directory.c_str(), &info) != 0)
        return false;
    long magic = static_cast<long>(info.f_type);
    *memory_only = magic == TMPFS_MAGIC_NUMBER || magic == RAMFS_MAGIC_NUMBER;
    switch (magic) {
    case TMPFS_MAGIC_NUMBER: *type = "tmpfs"; break;
    case RAMFS_MAGIC_NUMBER: *type = "ramfs"; break;
    // The three ext file systems share one magic number, so they cannot be told apart here.
    case EXT4_MAGIC_NUMBER: *type = "ext2/3/4"; break;
    case XFS_MAGIC_NUMBER: *type = "xfs"; break;
    case BTRFS_MAGIC_NUMBER: *type = "btrfs"; break;
    case OVERLAY_MAGIC_NUMBER: *type = "overlay"; break;
    default: {
        char text[32];
        std::snprintf(text, sizeof text, "type 0x%lx", static_cast<unsigned long>(magic));
        *type = text;
    }
    }
    return true;
}

void remove_catalogue(const std::string& path)
{
    for (const char* extra : {"", "-journal", "-wal", "-shm"}) ::unlink((path + extra).c_str());
    remove_position_file(path);
}

void remove_position_file(const std::string& path)
{
    for (const char* extra : {"-positions", "-positions-new"}) ::unlink((path + extra).c_str());
}

long long device_write_bytes()
{
    std::ifstream io("/proc/self/io");
    std::string line;
    while (std::getline(io, line))
        if (line.rfind("write_bytes:", 0) == 0) return std::strtoll(line.c_str() + 12, nullptr, 10);
    // The label must start the line, so a cancelled_write_bytes line is not mistaken for it.
    return -1;
}

bool run_child(const std::string& program, const std::vector<std::string>& args, ChildRun* run)
{
    // The array borrows the strings' own storage, so program and args must stay unchanged until
    // the spawn returns.
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    int out[2];
    if (::pipe(out) != 0) return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    pid_t child = 0;
    const double start = now_seconds();
    const int rc = posix_spawn(&child, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    // Reading ends only when every write end is closed, the parent's own included. Draining the
    // pipe before waitpid keeps a child with much output from blocking on a full pipe.
    char buffer[512];
    ssize_t n;
    while (rc == 0 && (n = ::read(out[0], buffer, sizeof buffer)) > 0) run->output.append(buffer, static_cast<size_t>(n));
    ::close(out[0]);
    int status = 0;
    if (rc != 0 || ::waitpid(child, &status, 0) != child) return false;
    run->seconds = now_seconds() - start;
    // The output and seconds are already filled in when a child that ended badly makes this false.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

std::string own_program()
{
    char path[PATH_MAX];
    // readlink adds no terminating zero, so the string is built from the returned length.
    const ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0) return "";
    return std::string(path, static_cast<size_t>(n));
}
