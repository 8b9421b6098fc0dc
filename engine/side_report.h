// Reports about side files: what stood under the name of a catalogue's journal or position file
// that was not a regular file with one name, and was therefore left alone. Each is kept once per
// run (the same name, cause and outcome is not kept twice) until a caller takes it (rf.h,
// rf_take_side_report).
#pragma once

#include "engine/rf.h"
#include "platform/dos/dos.h"

constexpr int SIDE_REPORTS = 8;        // kept until taken; later ones are dropped
constexpr int SIDE_REPORTS_SEEN = 32;  // remembered so that each is made once per run

// What was done about it.
enum SideOutcome : int { SIDE_IGNORED, SIDE_LEFT_ALONE, SIDE_CHANGES_REFUSED };

// Keeps the report "`path` is not a regular file; ignored" and the like. Nothing for DOS_SIDE_OK,
// DOS_SIDE_MISSING and DOS_SIDE_FAILED (those are no side file of somebody else's).
void side_report(const char* path, DosSideState state, SideOutcome outcome);
