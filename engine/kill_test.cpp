// A process killed (SIGKILL) in the middle of the workload, at random moments: the next opener finds a
// sound file holding every step the process had seen return, and the step in flight whole or not at
// all. The process tells its progress through a pipe after each step returns. In shared access
// another process holds the file open all along and must see the same through its handle.
//
// Two more runs ('B' exclusive, 'H' shared) make the changes in batches of nine, each standing whole or
// not at all, and have every commit that made a new block write it in place ahead of the journal, as
// large imports do.
//
// The default run kills a few times per access mode; SHELFLOG_SWEEP=full kills 30 times.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "engine/blk.h"
#include "engine/crash_support.h"
#include "engine/journal.h"
#include "engine/test_support.h"

namespace {

using crash::Contents;
using crash::Dictionary;

using test_support::full_sweep;

class Kills : public ::testing::TestWithParam<char> {
protected:
    void SetUp() override {
        dos_fault_clear();
        cache_setup();
        steps = crash::workload(240, 11);
        after.assign(1, Contents{});
        for (const crash::Step& s : steps) after.push_back(crash::apply(after.back(), s));
        if (group() > 1) journal_set_new_in_place(1);
    }
    void TearDown() override { journal_set_new_in_place(JNL_NEW_IN_PLACE_MIN); }

    static bool shared() { return GetParam() == 'S' || GetParam() == 'H'; }
    static size_t group() { return GetParam() == 'B' || GetParam() == 'H' ? 9 : 1; }

    int16_t open(RecordFile* f) {
        return shared() ? rf_open_shared(f, name.c_str(), work, sizeof work)
                        : rf_open(f, name.c_str(), work, sizeof work);
    }

    // The child: opens the file and runs the steps (a batch of group() of them at a time), writing
    // one byte to `out` for each step once it (its batch) returned.
    [[noreturn]] void child(int out) {
        cache_setup();
        RecordFile f{};
        if (open(&f) != RF_OK) _exit(2);
        for (size_t first = 0; first < steps.size(); first += group()) {
            const size_t end = std::min(first + group(), steps.size());
            if (group() > 1 && rf_begin_batch(&f) != RF_OK) _exit(3);
            for (size_t i = first; i < end; ++i)
                if (crash::run(&f, dict, steps[i], after[i]) != RF_OK) _exit(3);
            if (group() > 1 && rf_end_batch(&f) != RF_OK) _exit(3);
            const std::string done(end - first, '\1');
            if (write(out, done.data(), done.size()) != static_cast<ssize_t>(done.size())) _exit(4);
        }
        rf_close(&f);
        _exit(0);
    }

    // "" when the file, read through `f`, holds `returned` steps or the batch after them as well,
    // and passes the audit.
    std::string judge(RecordFile* f, size_t returned) {
        Contents got;
        const std::string fault = crash::audit(f, dict, &got);
        if (!fault.empty()) return fault;
        if (got == after[returned]) return "";
        const size_t next = std::min(returned + group(), after.size() - 1);
        if (got == after[next]) return "";
        return crash::difference(got, after[returned]);
    }

    // One kill after `wait_steps` steps returned and a further pause of `pause_us`.
    std::string one(size_t wait_steps, int pause_us) {
        std::remove(name.c_str());
        std::remove((name + "-journal").c_str());
        RecordFile f{};
        if (rf_create(&f, name.c_str(), work, sizeof work) != RF_OK || rf_close(&f) != RF_OK) return "create failed";
        RecordFile holder{};
        if (shared() && rf_open_shared(&holder, name.c_str(), work, sizeof work) != RF_OK)
            return "the holder does not open";
        int pipe_fds[2];
        if (pipe(pipe_fds) != 0) return "no pipe";
        const pid_t pid = fork();
        if (pid < 0) return "no fork";
        if (pid == 0) {
            close(pipe_fds[0]);
            child(pipe_fds[1]);
        }
        close(pipe_fds[1]);
        size_t returned = 0;
        char c;
        while (returned < wait_steps && read(pipe_fds[0], &c, 1) == 1) ++returned;
        usleep(static_cast<useconds_t>(pause_us));
        kill(pid, SIGKILL);
        int status = 0;
        waitpid(pid, &status, 0);
        while (read(pipe_fds[0], &c, 1) == 1) ++returned;
        close(pipe_fds[0]);
        if (WIFEXITED(status) && WEXITSTATUS(status) != 0)
            return "the child failed by itself: " + std::to_string(WEXITSTATUS(status));

        std::string fault;
        if (shared()) {
            // The process that held the file all along reads on through its own handle.
            fault = judge(&holder, returned);
            if (!fault.empty()) fault = "holder: " + fault;
            rf_close(&holder);
        }
        if (fault.empty()) {
            cache_setup();
            const int16_t opened = open(&f);
            if (opened != RF_OK) return std::string("does not open: ") + rf_status_name(opened);
            fault = judge(&f, returned);
            rf_close(&f);
        }
        return fault.empty() ? "" : fault + " (" + std::to_string(returned) + " steps had returned)";
    }

    std::string name = "killed.db";
    char work[400] = {};
    Dictionary dict;
    std::vector<crash::Step> steps;
    std::vector<Contents> after;
};

TEST_P(Kills, KilledProcessLeavesEveryReturnedStep) {
    std::mt19937 rng(shared() ? 5 : 6);
    const int kills = full_sweep() ? 30 : 4;
    int failed = 0;
    std::string report;
    for (int k = 0; k < kills; ++k) {
        const size_t wait_steps = rng() % steps.size();
        const int pause_us = static_cast<int>(rng() % 3000);
        const std::string fault = one(wait_steps, pause_us);
        if (fault.empty()) continue;
        ++failed;
        report += "\n  kill after step " + std::to_string(wait_steps) + " + " + std::to_string(pause_us) + " us: " + fault;
    }
    std::printf("%d kills, %d failed\n", kills, failed);
    EXPECT_EQ(failed, 0) << report;
}

INSTANTIATE_TEST_SUITE_P(Access, Kills, ::testing::Values('E', 'S', 'B', 'H'),
                         [](const ::testing::TestParamInfo<char>& info) {
                             return std::string(info.param == 'S'   ? "Shared"
                                                : info.param == 'B' ? "ExclusiveBatchesNewBlocksAhead"
                                                : info.param == 'H' ? "SharedBatchesNewBlocksAhead"
                                                                    : "Exclusive");
                         });

}  // namespace
