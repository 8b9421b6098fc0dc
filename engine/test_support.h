// Helpers for the engine's tests: a file name of the running test's own (tests of one program run
// in parallel in one directory), a file's bytes, and a fresh catalogue opened in a handle.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/blk.h"
#include "engine/journal.h"
#include "engine/rf.h"
#include "platform/dos/dos.h"

namespace test_support {

// True in the long sweeps (ctest -L long sets SHELFLOG_SWEEP=full): every cut point, call or kill is
// tried instead of the default run's fixed sample.
inline bool full_sweep() {
    const char* sweep = std::getenv("SHELFLOG_SWEEP");
    return sweep != nullptr && std::string(sweep) == "full";
}

// "<suite>.<test><suffix>", removed first.
inline std::string test_file(const char* suffix = ".db") {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "." + info->name() + suffix;
    for (char& c : name) {
        if (c == '/') c = '_';
    }
    std::remove(name.c_str());
    return name;
}

inline bool file_exists(const std::string& name) {
    FILE* f = std::fopen(name.c_str(), "rb");
    if (f == nullptr) return false;
    std::fclose(f);
    return true;
}

inline std::vector<uint8_t> file_bytes(const std::string& name) {
    std::vector<uint8_t> bytes;
    FILE* f = std::fopen(name.c_str(), "rb");
    if (f == nullptr) return bytes;
    int c;
    while ((c = std::fgetc(f)) != EOF) bytes.push_back(static_cast<uint8_t>(c));
    std::fclose(f);
    return bytes;
}

inline void write_bytes(const std::string& name, const std::vector<uint8_t>& bytes) {
    FILE* f = std::fopen(name.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    if (!bytes.empty()) {
        ASSERT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), f), bytes.size());
    }
    std::fclose(f);
}

inline void fail_nth(DosCall call, int nth, DosFaultKind kind = DOS_FAULT_FAIL, bool and_later = false,
                     int calls = 1) {
    DosFaultPlan plan;
    plan.call = call;
    plan.nth = nth;
    plan.kind = kind;
    plan.and_later = and_later;
    plan.calls = calls;
    dos_fault_plan(plan);
}
// Every call of that kind from the nth on fails.
inline void fail_from_nth(DosCall call, int nth) { fail_nth(call, nth, DOS_FAULT_FAIL, true); }

// A fixture with a fresh cache, no fault planned, and the test's own file name; it closes the
// handle and removes the file afterwards.
class EngineTest : public ::testing::Test {
protected:
    // Changes wait for their writes in place until a checkpoint or the close, so that tests see
    // the same thing however fast they run; a test that looks at the catalogue's bytes after a
    // change calls apply_at_commit() first.
    void SetUp() override {
        dos_fault_clear();
        cache_setup();
        journal_set_apply_interval(JNL_APPLY_AT_CHECKPOINT);
        name = test_file();
    }
    void TearDown() override {
        dos_fault_clear();
        rf_close(&file);
        std::remove(name.c_str());
        journal_set_apply_interval(JNL_APPLY_INTERVAL_MS);
    }
    static void apply_at_commit() { journal_set_apply_interval(0); }
    // Creates the test's file and leaves it open in `file`.
    void create() { ASSERT_EQ(rf_create(&file, name.c_str(), work, sizeof work), RF_OK); }
    int16_t reopen() { return rf_open(&file, name.c_str(), work, sizeof work); }
    // The process dies with `file` open: its descriptors go, nothing more is written, and what it
    // had cached is gone.
    void die() {
        dos_fault_clear();
        dos_close(file.file_handle);
        if (file.journal.handle >= 0) dos_close(file.journal.handle);
        file.state = RF_STATE_CLOSED;
        cache_setup();
    }

    std::string name;
    RecordFile file{};
    char work[400] = {};
};

}  // namespace test_support
