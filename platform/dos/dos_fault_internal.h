// What the fault seam tells the file services before each call (see dos.h).
#pragma once

#include <cstdint>

#include "platform/dos/dos.h"

// Counts one call of that kind; true when the plan makes this call fail or come back short, and
// then *kind says which.
bool dos_fault_hits(DosCall call, DosFaultKind* kind);
// How many of `count` bytes the simulated disk still takes, and the bytes a write stored.
uint16_t dos_fault_disk_room(uint16_t count);
void dos_fault_disk_used(uint32_t stored);
