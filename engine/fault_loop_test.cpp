// Failing writes and syncs in the middle of changes that split the tree at every level. For steps of
// the workload that split a leaf, an inner node, or the root (growing the tree to two and to three
// levels), and for an update and a delete in the grown tree, each write and each sync the step makes
// fails once, and, in a second round, from that call on. Afterwards the result the call reported
// must be true: a change reported done is in the file, one reported failed is not, and the file is
// sound. After a single fault the same handle goes on working (in shared access another opener
// meanwhile finds the file sound too); after lasting faults the process gives up and ends, and the
// file is opened afresh.
//
// In exclusive access the writes in place of a commit may wait in the cache: a third run ('W')
// leaves them to checkpoints, evictions from a small cache and the close, and runs the step before
// the target step first, without faults, so that the target step finds committed blocks waiting.
//
// A fourth run ('N') has every commit that made a new block write it in place ahead of the journal,
// as large batches do, so that the writes and the sync of the catalogue before the commit point
// fail too.
//
// The default run tries every third call; SHELFLOG_SWEEP=full tries every one.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "engine/blk.h"
#include "engine/context.h"
#include "engine/crash_support.h"
#include "engine/journal.h"
#include "engine/op.h"
#include "engine/test_support.h"

namespace {

using crash::Contents;
using crash::Dictionary;
using crash::Step;

using test_support::full_sweep;

struct Target {
    std::string what;
    size_t step;                  // index into the workload
    std::vector<uint8_t> before;  // the file's bytes before the step
    std::vector<uint8_t> prior;   // the file's bytes before the step before it
};

class FaultLoop : public ::testing::TestWithParam<char> {
protected:
    void SetUp() override {
        dos_fault_clear();
        cache_setup();
        if (waiting()) {
            journal_set_apply_interval(JNL_APPLY_AT_CHECKPOINT);
            cache_set_buffers(CACHE_MIN_BUFFERS);
        }
        if (GetParam() == 'N') journal_set_new_in_place(1);
    }
    void TearDown() override {
        dos_fault_clear();
        journal_set_apply_interval(JNL_APPLY_INTERVAL_MS);
        journal_set_new_in_place(JNL_NEW_IN_PLACE_MIN);
        cache_set_buffers(CACHE_BUFFERS);
    }
    static bool waiting() { return GetParam() == 'W'; }

    int16_t open(RecordFile* f) {
        cache_setup();
        return GetParam() == 'S' ? rf_open_shared(f, name.c_str(), work, sizeof work)
                                 : rf_open(f, name.c_str(), work, sizeof work);
    }
    void restore(const std::vector<uint8_t>& bytes) {
        crash::put_files({{name, bytes}});
    }
    // The file as the target step finds it, open in `f`: restored, and with writes in place
    // waiting, the step before it run. 0 or why not.
    int16_t start(const Target& t, RecordFile* f) {
        restore(waiting() ? t.prior : t.before);
        const int16_t opened = open(f);
        if (opened != RF_OK || !waiting()) return opened;
        return crash::run(f, dict, steps[t.step - 1], after[t.step - 1]);
    }

    // Runs the workload without faults, keeping the contents after every step and the file before
    // each step chosen as a target.
    void prepare() {
        steps = crash::workload(240, 3);
        RecordFile f{};
        ASSERT_EQ(rf_create(&f, name.c_str(), work, sizeof work), RF_OK);
        ASSERT_EQ(rf_close(&f), RF_OK);
        ASSERT_EQ(open(&f), RF_OK);
        after.assign(1, Contents{});
        bool seen_update = false, seen_delete = false, seen_inner = false, seen_leaf3 = false;
        std::vector<uint8_t> previous;
        for (size_t i = 0; i < steps.size(); ++i) {
            const int16_t height = f.tree_height, blocks = f.next_free_block;
            // The file as it stands between steps: closed, so that every byte is in it.
            ASSERT_EQ(rf_close(&f), RF_OK);
            const std::vector<uint8_t> bytes = test_support::file_bytes(name);
            ASSERT_EQ(open(&f), RF_OK);
            ASSERT_EQ(crash::run(&f, dict, steps[i], after.back()), RF_OK) << "step " << i;
            after.push_back(crash::apply(after.back(), steps[i]));
            const int grown = f.next_free_block - blocks;
            std::string what;
            if (f.tree_height > height) {
                what = "root split to " + std::to_string(f.tree_height) + " levels";
            } else if (grown >= 2 && !seen_inner && height >= 2) {
                what = "inner node split";
                seen_inner = true;
            } else if (grown == 1 && height >= 3 && !seen_leaf3) {
                what = "leaf split in a three-level tree";
                seen_leaf3 = true;
            } else if (height >= 3 && steps[i].kind == crash::UPDATE_KEYS && !seen_update) {
                what = "update of both keys";
                seen_update = true;
            } else if (height >= 3 && steps[i].kind == crash::DELETE && !seen_delete) {
                what = "delete";
                seen_delete = true;
            }
            if (!what.empty()) targets.push_back({what, i, bytes, previous});
            previous = bytes;
        }
        ASSERT_EQ(rf_close(&f), RF_OK);
        ASSERT_TRUE(seen_inner && seen_leaf3 && seen_update && seen_delete);
        ASSERT_GE(targets.size(), 6u);
    }

    // How many calls of `call` the step makes without faults.
    int calls_made(const Target& t, DosCall call) {
        RecordFile f{};
        if (start(t, &f) != RF_OK) return 0;
        dos_fault_clear();
        crash::run(&f, dict, steps[t.step], after[t.step]);
        const int n = dos_call_count(call);
        rf_close(&f);
        return n;
    }

    // The reported result of the step against what the file holds, read through `f` (see
    // crash::audit for `sized`).
    std::string judge(RecordFile* f, int16_t result, size_t step, bool sized = true) {
        Contents got;
        const std::string fault = crash::audit(f, dict, &got, sized);
        if (!fault.empty()) return fault;
        const Contents& want = result == RF_OK ? after[step + 1] : after[step];
        const std::string diff = crash::difference(got, want);
        if (diff.empty()) return "";
        return std::string(result == RF_OK ? "reported done, but " : "reported failed, but ") + diff;
    }

    // One run: the step with the nth call of `call` failing (and every later one when `lasting`).
    std::string one(const Target& t, DosCall call, int nth, bool lasting) {
        if (lasting) return given_up(t, call, nth);
        RecordFile f{};
        const int16_t opened = start(t, &f);
        if (opened != RF_OK) return std::string("does not open: ") + rf_status_name(opened);
        test_support::fail_nth(call, nth);
        const int16_t result = crash::run(&f, dict, steps[t.step], after[t.step]);
        const std::string reported = std::string(" (reported ") + rf_status_name(result) + ")";
        dos_fault_clear();
        std::string fault = judge(&f, result, t.step, false);
        if (!fault.empty()) {
            rf_close(&f);
            return "same handle: " + fault + reported;
        }
        if (GetParam() == 'S') {
            // Another process opening the file now finds the change as reported, and a sound file.
            RecordFile other{};
            char other_work[400];
            if (rf_open_shared(&other, name.c_str(), other_work, sizeof other_work) != RF_OK) fault = "does not open";
            else fault = judge(&other, result, t.step);
            rf_close(&other);
            if (!fault.empty()) {
                rf_close(&f);
                return "another opener: " + fault + reported;
            }
        }
        // The handle takes the next change as if nothing had happened.
        const Contents now = result == RF_OK ? after[t.step + 1] : after[t.step];
        const Step next{crash::ADD, "next-" + std::string(70, 'q'), {"n", std::string(120, 'w')}};
        const int16_t r = crash::run(&f, dict, next, now);
        const int16_t closed = rf_close(&f);
        if (r != RF_OK) return std::string("the next add fails: ") + rf_status_name(r) + reported;
        if (closed != RF_OK) return std::string("close fails: ") + rf_status_name(closed) + reported;
        if (open(&f) != RF_OK) return "does not open again" + reported;
        Contents got;
        fault = crash::audit(&f, dict, &got);
        if (fault.empty()) fault = crash::difference(got, crash::apply(now, next));
        rf_close(&f);
        return fault.empty() ? "" : "reopened: " + fault + reported;
    }

    // Lasting faults: a process that meets them runs the step, tries to close and ends, and the
    // system closes whatever it still held. It runs in a child process of its own, which reports the
    // step's result through a pipe; the file is then opened afresh and must hold what was reported.
    std::string given_up(const Target& t, DosCall call, int nth) {
        int fds[2];
        if (pipe(fds) != 0) return "no pipe";
        const pid_t pid = fork();
        if (pid < 0) return "no fork";
        if (pid == 0) {
            close(fds[0]);
            RecordFile f{};
            if (start(t, &f) != RF_OK) _exit(2);
            test_support::fail_nth(call, nth, DOS_FAULT_FAIL, true);
            const int16_t result = crash::run(&f, dict, steps[t.step], after[t.step]);
            if (write(fds[1], &result, sizeof result) != sizeof result) _exit(3);
            rf_close(&f);
            _exit(0);
        }
        close(fds[1]);
        int16_t result = 0;
        const bool told = read(fds[0], &result, sizeof result) == sizeof result;
        close(fds[0]);
        int status = 0;
        waitpid(pid, &status, 0);
        if (!told) return "the process ended without a result: " + std::to_string(WEXITSTATUS(status));
        const std::string reported = std::string(" (reported ") + rf_status_name(result) + ")";
        RecordFile g{};
        const int16_t again = open(&g);
        if (again != RF_OK) return std::string("does not open again: ") + rf_status_name(again) + reported;
        const std::string fault = judge(&g, result, t.step);
        rf_close(&g);
        return fault.empty() ? "" : "reopened: " + fault + reported;
    }

    std::string name = "faults.db";
    char work[400] = {};
    Dictionary dict;
    std::vector<Step> steps;
    std::vector<Contents> after;
    std::vector<Target> targets;
};

TEST_P(FaultLoop, EveryWriteAndSyncOfSplitsAtEveryLevel) {
    prepare();
    if (HasFatalFailure()) return;
    const int stride = full_sweep() ? 1 : 3;
    int runs = 0, failed = 0;
    std::string report;
    for (const Target& t : targets) {
        for (const DosCall call : {DOS_CALL_WRITE, DOS_CALL_SYNC_DATA, DOS_CALL_SYNC_ALL}) {
            const int n = calls_made(t, call);
            for (const bool lasting : {false, true}) {
                for (int nth = 1; nth <= n; nth += (nth == n || nth + stride <= n) ? stride : n - nth) {
                    const std::string fault = one(t, call, nth, lasting);
                    ++runs;
                    if (fault.empty()) continue;
                    if (++failed <= 12)
                        report += "\n  " + t.what + " (step " + std::to_string(t.step + 1) + "), " +
                                  (call == DOS_CALL_WRITE ? "write " : call == DOS_CALL_SYNC_DATA ? "sync " : "commit ") +
                                  std::to_string(nth) + " of " + std::to_string(n) +
                                  (lasting ? " and later" : " once") + ": " + fault;
                }
            }
        }
    }
    std::printf("%d runs, %d failed\n", runs, failed);
    EXPECT_EQ(failed, 0) << report;
}

const auto access_name = [](const ::testing::TestParamInfo<char>& info) {
    return std::string(info.param == 'S'   ? "Shared"
                       : info.param == 'W' ? "ExclusiveWritesInPlaceWaiting"
                       : info.param == 'N' ? "ExclusiveNewBlocksAhead"
                                           : "Exclusive");
};
INSTANTIATE_TEST_SUITE_P(Access, FaultLoop, ::testing::Values('E', 'S', 'W', 'N'), access_name);

}  // namespace
