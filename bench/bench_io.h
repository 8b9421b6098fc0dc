// Counts of the file-system calls the process makes, for the "calls per add" figures.
//
// The benchmark program defines write, pwrite, read, pread, lseek, fsync and fdatasync itself; each
// counts the call and forwards it to the C library's own function. Because the definitions live in
// the executable they catch the calls of every contender: the engine's (linked in statically) and
// SQLite's (a shared library, whose references bind to the executable's definitions first).
#pragma once

#include <cstdint>

struct IoCounts {
    uint64_t writes;   // write, pwrite, pwrite64
    uint64_t reads;    // read, pread, pread64
    uint64_t seeks;    // lseek, lseek64
    uint64_t datasyncs;  // fdatasync
    uint64_t syncs;      // fsync
};

// The counts since the start of the process.
IoCounts io_counts();

IoCounts io_difference(const IoCounts& later, const IoCounts& earlier);
