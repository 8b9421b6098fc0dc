// Reads at a position served from a view of the file (dos_view.cpp), for dos_file.cpp.
//
// A handle allowed a view (dos_view_allow) that reads many small pieces of a large file gets a
// read-only shared mapping of it: a copy from the mapping costs a tenth of a pread, and the bytes
// are the same, since the mapping and pread both see the system's one copy of the file's pages
// (writes of this and every other process included). The view copies only bytes known to exist:
// the file's size when the view was made, raised by what this handle wrote and what its preads
// found. A file cut shorter under the view (by another program) makes the copy fault; the fault is
// caught, the view forgets what it knew, and the read goes to pread, which reports the file as it
// is. So a caller sees exactly what pread would have given it.
#pragma once

#include <cstdint>

constexpr uint32_t DOS_VIEW_MAX_READ = 4096;       // larger reads (runs, whole files) use pread
// Small reads of a handle before it gets a view: DOS_VIEW_AFTER_READS, and one for every
// DOS_VIEW_BYTES_PER_READ of the file. The first copy from each part of a mapping costs a page fault
// (about seven preads, for 64 KiB of the file), so a view pays only a handle that reads much of its
// file; a short-lived open (a first screen) reads with pread alone.
constexpr int DOS_VIEW_AFTER_READS = 256;
constexpr int64_t DOS_VIEW_BYTES_PER_READ = 16 * 1024;
constexpr int64_t DOS_VIEW_MIN_FILE = 256 * 1024;  // smaller files are read with pread
constexpr int64_t DOS_VIEW_SPAN = int64_t{64} << 20;  // bytes mapped; past them reads use pread
constexpr int DOS_VIEW_HANDLES = 1024;             // handles from 0 up that may have a view

// Copies `count` bytes at `offset` from the handle's view into dest: count, or -1 when the view
// cannot serve the read (none yet, bytes not known to exist, the copy faulted), and the caller
// reads with pread. Counts the handle's small reads towards its view.
int32_t dos_view_read(int16_t handle, int64_t offset, void* dest, uint32_t count);
// The file of this handle holds at least `end` bytes (a pread or a pwrite reached them).
void dos_view_learn(int16_t handle, int64_t end);
// The handle is being closed: its view goes.
void dos_view_forget(int16_t handle);
