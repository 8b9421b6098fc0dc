// Power cuts at every moment of a workload. Every write, size change, sync and name change of the
// catalogue and of any file beside it (its journal) is logged while adds, updates and deletes split
// leaves, inner nodes and the root; the files are then rebuilt as a power cut just before each
// logged event could leave them (whole, in part, reordered, torn), opened again, and audited: the
// file must be sound and hold every change whose call had returned, and nothing of a change whose
// call had not begun. The change in flight may be there whole or not at all. After the audit a few
// more changes go into the file, which must then still hold everything. The workload runs in
// exclusive access, in shared access, and in batches, where a batch must stand whole or not at all.
//
// The default run takes a fixed sample of the cut points; SHELFLOG_SWEEP=full takes every one.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "engine/blk.h"
#include "engine/context.h"
#include "engine/crash_support.h"
#include "engine/journal.h"
#include "engine/test_support.h"

namespace {

using crash::Contents;
using crash::Dictionary;

using test_support::full_sweep;

struct Recorded {
    std::vector<DosEvent> log;
    std::vector<size_t> begin, end;   // events before each step began / had returned
    std::vector<Contents> after;      // after[0]: before the first step; after[i + 1]: after step i
    // A batch that commits in parts leaves the changes up to some point of it: within[i], the
    // contents after each change of step i (a batch), are allowed too while it is in flight.
    std::vector<std::vector<Contents>> within;
    int16_t height = 0;
};

// How long writes in place wait, the journal's region size and the cache's: exclusive access
// writes in place at every commit after a pause, and while changes come quickly only when a region
// is full, a dirty block leaves the cache or the file closes.
struct Setting {
    int apply_interval = 0;
    int region_frames = JNL_REGION_FRAMES;
    int buffers = CACHE_BUFFERS;
    uint32_t first_generation = 0;  // the journal's generations count on from this one
};

class CrashStates : public ::testing::Test {
protected:
    void SetUp() override {
        dos_fault_clear();
        cache_setup();
    }
    void TearDown() override {
        dos_fault_clear();
        journal_set_apply_interval(JNL_APPLY_INTERVAL_MS);
        journal_set_region_frames(JNL_REGION_FRAMES);
        cache_set_buffers(CACHE_BUFFERS);
        journal_set_first_generation(0);
        journal_set_new_in_place(JNL_NEW_IN_PLACE_MIN);
    }

    int16_t open(RecordFile* f, char mode) {
        return mode == 'S' ? rf_open_shared(f, name.c_str(), work, sizeof work)
                           : rf_open(f, name.c_str(), work, sizeof work);
    }

    // Creates the catalogue, then logs `count` steps of the workload run in access `mode`, and the
    // close after them (the last "step", changing nothing). With `batch` above 0 the steps go in
    // batches of that many, and a batch counts as one step: it stands whole or not at all, or, with
    // `parts`, up to some change of it.
    void record(char mode, int count, unsigned seed, int batch = 0, bool parts = false) {
        RecordFile f{};
        ASSERT_EQ(rf_create(&f, name.c_str(), work, sizeof work), RF_OK);
        ASSERT_EQ(rf_close(&f), RF_OK);
        const std::vector<crash::Step> steps = crash::workload(count, seed);
        dos_record_start(crash::files_here());
        rec.after.assign(1, Contents{});
        rec.begin.clear();
        rec.end.clear();
        rec.within.clear();
        ASSERT_EQ(open(&f, mode), RF_OK);
        const size_t group = batch > 0 ? static_cast<size_t>(batch) : 1;
        for (size_t first = 0; first < steps.size(); first += group) {
            rec.begin.push_back(dos_record_count());
            if (batch > 0) {
                ASSERT_EQ(rf_begin_batch(&f), RF_OK);
            }
            Contents now = rec.after.back();
            rec.within.emplace_back();
            for (size_t i = first; i < first + group && i < steps.size(); ++i) {
                ASSERT_EQ(crash::run(&f, dict, steps[i], now), RF_OK) << "step " << i + 1;
                now = crash::apply(now, steps[i]);
                if (parts) rec.within.back().push_back(now);
            }
            if (batch > 0) {
                ASSERT_EQ(rf_end_batch(&f), RF_OK);
            }
            rec.end.push_back(dos_record_count());
            rec.after.push_back(now);
        }
        rec.height = f.tree_height;
        rec.begin.push_back(dos_record_count());
        rec.within.emplace_back();
        ASSERT_EQ(rf_close(&f), RF_OK);
        rec.end.push_back(dos_record_count());
        rec.after.push_back(rec.after.back());
        rec.log = dos_record_stop();
    }

    // "" when the files now in the directory open, pass the audit, hold one of `allowed`, and take
    // further changes soundly; else what went wrong. Opened exclusively or shared as `mode` says.
    std::string check(const std::vector<const Contents*>& allowed, char mode) {
        cache_setup();
        RecordFile f{};
        const int16_t opened = open(&f, mode);
        if (opened != RF_OK) return std::string("does not open: ") + rf_status_name(opened);
        Contents got;
        std::string fault = crash::audit(&f, dict, &got);
        if (fault.empty()) {
            bool match = false;
            for (const Contents* c : allowed) match = match || got == *c;
            if (!match) fault = crash::difference(got, *allowed.front());
        }
        if (fault.empty()) {
            // Later changes must not hide or spoil what the file held.
            for (int i = 0; i < 3 && fault.empty(); ++i) {
                const crash::Step add{crash::ADD, "after-" + std::to_string(i) + std::string(60, 'x'),
                                      {"later", std::string(150, 'n')}};
                const int16_t r = crash::run(&f, dict, add, got);
                if (r != RF_OK) fault = std::string("a later add fails: ") + rf_status_name(r);
                else got = crash::apply(got, add);
            }
            if (fault.empty() && !got.empty()) {
                const crash::Step del{crash::DELETE, got.begin()->first, {}};
                const int16_t r = crash::run(&f, dict, del, got);
                if (r != RF_OK) fault = std::string("a later delete fails: ") + rf_status_name(r);
                else got = crash::apply(got, del);
            }
            Contents again;
            if (fault.empty()) fault = crash::audit(&f, dict, &again);
            if (fault.empty() && !(again == got)) fault = "after later changes: " + crash::difference(again, got);
        }
        const int16_t closed = rf_close(&f);
        if (fault.empty() && closed != RF_OK) fault = std::string("close fails: ") + rf_status_name(closed);
        return fault;
    }

    // Rebuilds and checks the states of every `stride`-th cut point in each mode; the failures are
    // reported, at most a few of each mode spelled out.
    void sweep(size_t stride, char open_mode) {
        std::mt19937 rng(12345);
        int states = 0, failed = 0;
        int failed_by_mode[crash::MODES] = {};
        int states_by_mode[crash::MODES] = {};
        std::string report;
        // The files there when recording began are logged first; a cut lies after them.
        size_t first = 0;
        while (first < rec.log.size() && rec.log[first].kind == DOS_EVENT_EXISTING) ++first;
        for (size_t cut = first; cut <= rec.log.size(); cut += stride) {
            // The steps that had returned before the cut, and the one in flight.
            size_t done = 0;
            while (done < rec.end.size() && rec.end[done] <= cut) ++done;
            std::vector<const Contents*> allowed{&rec.after[done]};
            if (done < rec.begin.size() && rec.begin[done] < cut) {
                allowed.push_back(&rec.after[done + 1]);
                for (const Contents& c : rec.within[done]) allowed.push_back(&c);
            }
            for (int m = 0; m < crash::MODES; ++m) {
                const auto mode = static_cast<crash::Mode>(m);
                crash::Files files;
                if (!crash::crash_state(rec.log, cut, mode, rng, &files)) continue;
                crash::put_files(files);
                const std::string fault = check(allowed, open_mode);
                ++states;
                ++states_by_mode[m];
                if (fault.empty()) continue;
                ++failed;
                if (++failed_by_mode[m] <= 3)
                    report += std::string("\n  ") + crash::mode_name(mode) + " cut " + std::to_string(cut) + " of " +
                              std::to_string(rec.log.size()) + " (step " + std::to_string(done + 1) + "): " + fault;
            }
        }
        std::string tally;
        for (int m = 0; m < crash::MODES; ++m)
            tally += std::string(" ") + crash::mode_name(static_cast<crash::Mode>(m)) + " " +
                     std::to_string(failed_by_mode[m]) + "/" + std::to_string(states_by_mode[m]);
        std::printf("%d states of %zu events, %d failed:%s\n", states, rec.log.size(), failed, tally.c_str());
        EXPECT_EQ(failed, 0) << tally << report;
    }

    void run_sweep(char mode, Setting setting = Setting{}) {
        journal_set_apply_interval(setting.apply_interval);
        journal_set_region_frames(setting.region_frames);
        cache_set_buffers(setting.buffers);
        journal_set_first_generation(setting.first_generation);
        record(mode, 240, mode == 'S' ? 7 : 3);
        if (HasFatalFailure()) return;
        // The workload grows the tree to three levels at least: leaves, inner nodes and the root split.
        ASSERT_GE(rec.height, 3);
        sweep(full_sweep() ? 1 : rec.log.size() / 90 + 1, mode);
    }

    void create_sweep(bool renamed) {
        std::remove(name.c_str());
        std::remove((name + "-journal").c_str());
        dos_record_start({});
        // The second of the create's name calls, the second name, refused as not supported.
        if (renamed) test_support::fail_nth(DOS_CALL_CREATE, 2, DOS_FAULT_SHORT);
        RecordFile f{};
        ASSERT_EQ(rf_create(&f, name.c_str(), work, sizeof work), RF_OK);
        dos_fault_clear();
        const size_t created = dos_record_count();
        ASSERT_EQ(rf_close(&f), RF_OK);
        const std::vector<DosEvent> log = dos_record_stop();
        std::mt19937 rng(99);
        int states = 0, failed = 0;
        std::string report;
        for (size_t cut = 0; cut <= log.size(); ++cut) {
            for (int m = 0; m < crash::MODES; ++m) {
                crash::Files files;
                if (!crash::crash_state(log, cut, static_cast<crash::Mode>(m), rng, &files)) continue;
                ++states;
                std::string fault;
                for (const auto& [file, bytes] : files)
                    if (file != name && file.rfind(name + ".", 0) != 0) fault = "a stray file " + file;
                if (!fault.empty()) {
                } else if (files.count(name) == 0) {
                    if (cut >= created) fault = "the file made is gone";
                    crash::put_files(files);
                    cache_setup();
                    RecordFile g{};
                    const int16_t made = rf_create(&g, name.c_str(), work, sizeof work);
                    if (fault.empty() && made != RF_OK) fault = std::string("create again: ") + rf_status_name(made);
                    rf_close(&g);
                } else {
                    crash::put_files(files);
                    cache_setup();
                    RecordFile g{};
                    const int16_t opened = rf_open(&g, name.c_str(), work, sizeof work);
                    Contents got;
                    if (opened != RF_OK) fault = std::string("does not open: ") + rf_status_name(opened);
                    else fault = crash::audit(&g, dict, &got);
                    if (fault.empty() && !got.empty()) fault = "holds records";
                    rf_close(&g);
                }
                if (fault.empty()) continue;
                if (++failed <= 6)
                    report += std::string("\n  ") + crash::mode_name(static_cast<crash::Mode>(m)) + " cut " +
                              std::to_string(cut) + " of " + std::to_string(log.size()) + ": " + fault;
            }
        }
        std::printf("%s: %d states of %zu events, %d failed\n", renamed ? "renamed" : "second name", states, log.size(), failed);
        EXPECT_EQ(failed, 0) << report;
    }

    std::string name = "crash.db";
    char work[400] = {};
    Dictionary dict;
    Recorded rec;
};

TEST_F(CrashStates, ExclusiveAccess) { run_sweep('E'); }

// Writes in place left to the checkpoints of a small journal and to evictions from a small cache:
// regions turn while committed blocks wait in the cache and while a change holds a block whose
// committed bytes are kept aside.
TEST_F(CrashStates, ExclusiveAccessWritesInPlaceWaiting) {
    run_sweep('E', {JNL_APPLY_AT_CHECKPOINT, JNL_MIN_REGION_FRAMES, CACHE_MIN_BUFFERS});
}

TEST_F(CrashStates, SharedAccess) { run_sweep('S'); }

// The generation number passes its last value during the workload (at a region turn in exclusive
// access, at a commit in shared access, which starts a generation each): the journal starts again
// at 1 and never counts into 0, the mark of a region never used.
TEST_F(CrashStates, ExclusiveGenerationsPastTheLast) {
    Setting exclusive;
    exclusive.apply_interval = JNL_APPLY_AT_CHECKPOINT;
    exclusive.region_frames = JNL_MIN_REGION_FRAMES;
    exclusive.first_generation = JNL_LAST_GENERATION - 4;
    run_sweep('E', exclusive);
}

TEST_F(CrashStates, SharedGenerationsPastTheLast) {
    Setting shared;
    shared.first_generation = JNL_LAST_GENERATION - 100;
    run_sweep('S', shared);
}

// A power cut while a catalogue is being made leaves no file, and the name can be created then, or
// an empty catalogue that opens; besides it at most the temporary file of the create. Also where
// the file system gives no second names and the temporary file is renamed instead.
TEST_F(CrashStates, Create) {
    for (const bool renamed : {false, true}) create_sweep(renamed);
}
TEST_F(CrashStates, Batches) {
    journal_set_apply_interval(JNL_APPLY_AT_CHECKPOINT);
    record('E', 240, 3, 9);
    if (HasFatalFailure()) return;
    ASSERT_GE(rec.height, 3);
    sweep(full_sweep() ? 1 : rec.log.size() / 60 + 1, 'E');
}

// Batches whose new blocks go in place ahead of the journal, as a large import's do: in exclusive
// access with writes in place waiting, in batches of 40 that a small cache commits in parts (a block
// new in one part is changed again in the next), and in shared access, where other openers read
// the file in place. A power cut before a commit point leaves those blocks past the end of what the
// header reaches; the changes after the audit write over them.
TEST_F(CrashStates, BatchesWritingNewBlocksAhead) {
    journal_set_new_in_place(1);
    journal_set_apply_interval(JNL_APPLY_AT_CHECKPOINT);
    record('E', 240, 3, 9);
    if (HasFatalFailure()) return;
    ASSERT_GE(rec.height, 3);
    sweep(full_sweep() ? 1 : rec.log.size() / 60 + 1, 'E');
}

TEST_F(CrashStates, BatchPartsWritingNewBlocksAhead) {
    journal_set_new_in_place(1);
    journal_set_apply_interval(JNL_APPLY_AT_CHECKPOINT);
    cache_set_buffers(CACHE_MIN_BUFFERS);
    record('E', 240, 5, 40, true);
    if (HasFatalFailure()) return;
    ASSERT_GE(rec.height, 3);
    // A batch that commits once syncs twice (its new blocks, then the journal): these commit in parts.
    size_t most_syncs = 0;
    for (size_t b = 0; b + 1 < rec.begin.size(); ++b)
        most_syncs = std::max<size_t>(most_syncs, std::count_if(rec.log.begin() + static_cast<long>(rec.begin[b]),
                                                               rec.log.begin() + static_cast<long>(rec.end[b]),
                                                               [](const DosEvent& e) { return e.kind == DOS_EVENT_SYNC; }));
    ASSERT_GE(most_syncs, 4u);
    sweep(full_sweep() ? 1 : rec.log.size() / 60 + 1, 'E');
}

// One batch of the whole workload through a small cache: new blocks fill it and leave it early,
// written in place before the commit point, and are read back from there when changed again.
TEST_F(CrashStates, ABatchWhoseNewBlocksLeaveTheCacheEarly) {
    journal_set_new_in_place(1);
    journal_set_apply_interval(JNL_APPLY_AT_CHECKPOINT);
    cache_set_buffers(CACHE_MIN_BUFFERS);
    record('E', 600, 13, 600, true);
    if (HasFatalFailure()) return;
    ASSERT_GE(rec.height, 3);
    sweep(full_sweep() ? 1 : rec.log.size() / 60 + 1, 'E');
}

TEST_F(CrashStates, SharedBatchesWritingNewBlocksAhead) {
    journal_set_new_in_place(1);
    record('S', 240, 7, 9);
    if (HasFatalFailure()) return;
    ASSERT_GE(rec.height, 3);
    sweep(full_sweep() ? 1 : rec.log.size() / 60 + 1, 'S');
}

}  // namespace
