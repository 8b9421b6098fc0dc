// What the benchmark asks of the machine: a clock, the process's peak memory, and whether a directory
// lies on a file system where a sync is real.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Seconds on a monotonic clock.
double now_seconds();

// Forgets the process's peak resident set so far, so that the next peak_rss_kib() reports the peak of
// what follows. Returns false where the kernel does not allow it; peak_rss_kib() is then the peak
// since the start of the process.
bool reset_peak_rss();

// Peak resident set size in KiB (the kernel's high-water mark, or getrusage's ru_maxrss).
long peak_rss_kib();

// The file system type under `directory` ("ext4", "tmpfs", ...) and whether a sync costs nothing on it
// (tmpfs and ramfs keep everything in memory). Returns false when the directory cannot be examined.
bool examine_directory(const std::string& directory, std::string* type, bool* memory_only);

// Removes a catalogue and every file kept beside it (journals, the position file), so that no run
// starts from what an earlier one left.
void remove_catalogue(const std::string& path);

// The position file beside the catalogue at `path`, removed: the next open has none.
void remove_position_file(const std::string& path);

// Bytes this process has caused to be written to the storage device so far (write_bytes of
// /proc/self/io), or -1 where the kernel does not say.
long long device_write_bytes();

// A child process's standard output and its wall time from the spawn to its end.
struct ChildRun {
    std::string output;
    double seconds = 0;
};
// Runs `program` with `args`, its standard output read into `run`; false unless it exits 0.
bool run_child(const std::string& program, const std::vector<std::string>& args, ChildRun* run);
// The path of this program, to run it again as a child of itself ("" when it cannot be read).
std::string own_program();
