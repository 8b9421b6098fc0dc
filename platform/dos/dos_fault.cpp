/*
 * Lets tests make chosen file calls fail or come back short, and gives the simulated disk a
 * limited room. One static state holds the plan and a counter per call kind; planning and clearing
 * both replace it whole, so counting restarts at zero. The file services ask it before doing the
 * real work, and report stored bytes afterwards so that the room shrinks.
 */
#include "platform/dos/dos_fault_internal.h"

namespace {

struct FaultState {
    DosFaultPlan plan;
    bool armed = false;
    int counts[DOS_CALL_KINDS] = {};
};

FaultState& fault_state() {
    static FaultState state;
    return state;
}

}  // namespace

void dos_fault_plan(const DosFaultPlan& plan) {
    FaultState& s = fault_state();
    s = FaultState{};
    s.plan = plan;
    s.armed = true;
}

void dos_fault_clear() { fault_state() = FaultState{}; }

int dos_call_count(DosCall call) {
    if (call < 0 || call >= DOS_CALL_KINDS) return 0;
    return fault_state().counts[call];
}

bool dos_fault_hits(DosCall call, DosFaultKind* kind) {
    FaultState& s = fault_state();
    const int n = ++s.counts[call];
    if (!s.armed || s.plan.nth <= 0 || s.plan.call != call) return false;
    // Counts start at 1: with nth 3 and calls 2, the third and fourth calls are hit; and_later
    // adds every call after the third.
    if ((n >= s.plan.nth && n < s.plan.nth + s.plan.calls) || (s.plan.and_later && n > s.plan.nth)) {
        *kind = s.plan.kind;
        return true;
    }
    return false;
}

uint16_t dos_fault_disk_room(uint16_t count) {
    const FaultState& s = fault_state();
    if (!s.armed || s.plan.disk_space < 0) return count;
    return s.plan.disk_space < count ? static_cast<uint16_t>(s.plan.disk_space) : count;
}

void dos_fault_disk_used(uint32_t stored) {
    FaultState& s = fault_state();
    if (!s.armed || s.plan.disk_space < 0) return;
    s.plan.disk_space -= stored;
    if (s.plan.disk_space < 0) s.plan.disk_space = 0;
}
