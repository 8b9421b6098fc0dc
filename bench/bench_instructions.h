// Instructions run in user space by this thread, from the kernel's performance counters (the
// counter `perf stat -e instructions:u` reads). Where they cannot be had (no counters in a virtual
// machine, perf_event_paranoid above 2, a kernel without them) nothing is counted and the report
// says why.
#pragma once

#include <cstdint>
#include <string>

// Opens the counter on first use; true when it counts.
bool instructions_available();
// Why the counter is not available ("" when it is).
const std::string& instructions_unavailable_reason();
// Instructions since the counter was opened; 0 when it is not available.
uint64_t instructions_so_far();
