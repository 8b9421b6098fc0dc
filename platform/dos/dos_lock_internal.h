// The sharing modes' guard lock, taken by the open and create calls (see dos.h).
#pragma once

#include <cstdint>

#include "platform/dos/dos.h"

// 0, or DOS_FAIL when another opener's guard excludes this sharing mode.
int16_t dos_guard_take(int16_t handle, DosShare share);

// The waiting lock's timer: signal SIGRTMIN + DOS_WAIT_SIGNAL_OFFSET, repeated every
// DOS_WAIT_TICK_MS after the first, until the wait ends.
constexpr int DOS_WAIT_SIGNAL_OFFSET = 5;
constexpr int DOS_WAIT_TICK_MS = 20;
