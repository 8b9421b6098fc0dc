// Reports about side files left alone (engine/side_report.h).
#include "engine/side_report.h"

#include <cstdio>
#include <cstring>

namespace {

constexpr int SIDE_REPORT_SIZE = RF_FILE_NAME_SIZE + 96;

// Entries 0 to pending_count - 1 wait in order of arrival; seen_count only grows, so taking a
// report does not make its text new again.
struct SideReports {
    char pending[SIDE_REPORTS][SIDE_REPORT_SIZE];
    int pending_count;
    char seen[SIDE_REPORTS_SEEN][SIDE_REPORT_SIZE];
    int seen_count;
};

SideReports& reports() {
    // Static storage starts zeroed, so both counts are 0 at the first call.
    static SideReports r;
    return r;
}

const char* cause_text(DosSideState state) {
    switch (state) {
        case DOS_SIDE_NOT_REGULAR: return "is not a regular file";
        case DOS_SIDE_SYMLINK: return "is a symbolic link";
        case DOS_SIDE_LINKED: return "is a file with more than one name (a hard link)";
        // Null tells side_report that this state has nothing to report.
        default: return nullptr;
    }
}

const char* outcome_text(SideOutcome outcome) {
    switch (outcome) {
        case SIDE_IGNORED: return "ignored";
        case SIDE_LEFT_ALONE: return "left alone";
        case SIDE_CHANGES_REFUSED: return "left alone, and changes are refused until it is moved away";
    }
    return "";
}

}  // namespace

void side_report(const char* path, DosSideState state, SideOutcome outcome) {
    const char* cause = cause_text(state);
    if (cause == nullptr || path == nullptr) return;
    char text[SIDE_REPORT_SIZE];
    std::snprintf(text, sizeof text, "%s %s; %s", path, cause, outcome_text(outcome));
    SideReports& r = reports();
    // The whole text is compared, so one path with the same cause but another outcome counts as a
    // new report.
    for (int i = 0; i < r.seen_count; ++i)
        if (std::strcmp(r.seen[i], text) == 0) return;
    if (r.seen_count < SIDE_REPORTS_SEEN) std::memcpy(r.seen[r.seen_count++], text, sizeof text);
    // The text went into seen first, so one dropped here for lack of room is not queued later when
    // it recurs.
    if (r.pending_count < SIDE_REPORTS) std::memcpy(r.pending[r.pending_count++], text, sizeof text);
}

bool rf_take_side_report(char* out, int size) {
    SideReports& r = reports();
    if (r.pending_count == 0 || out == nullptr || size <= 0) return false;
    // A text longer than the buffer is cut, and the report is still used up.
    std::snprintf(out, static_cast<size_t>(size), "%s", r.pending[0]);
    --r.pending_count;
    // The count is already lowered: with three pending, two rows move down, and with one, nothing
    // moves. The ranges overlap, hence memmove.
    std::memmove(r.pending[0], r.pending[1], static_cast<size_t>(r.pending_count) * SIDE_REPORT_SIZE);
    return true;
}
