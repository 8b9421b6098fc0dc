// The sharing modes' guard lock, taken by the open and create calls (see dos.h).
#pragma once

#include <cstdint>

#include "platform/dos/dos.h"

// 0, or DOS_FAIL when another opener's guard excludes this sharing mode.
int16_t dos_guard_take(int16_t handle, DosShare share);
