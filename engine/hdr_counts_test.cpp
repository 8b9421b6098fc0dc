// The record counts kept beside the file header: what a commit stores, that an open answers
// rf_count from them without walking, and that anything doubtful falls back to the walk.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "engine/hdr.h"
#include "engine/journal.h"
#include "engine/le.h"
#include "engine/test_support.h"

namespace {

using test_support::EngineTest;
using test_support::fail_from_nth;
using test_support::file_bytes;
using test_support::write_bytes;

class Counts : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        journal = name + JOURNAL_SUFFIX;
        std::remove(journal.c_str());
        fields[0] = FieldDesc{'S', 'S', 'U', sizeof code, 1, code};
        fields[1] = FieldDesc{'S', 'S', 'D', sizeof group, 2, group};
        fields[2] = FieldDesc{'S', 'N', 'N', sizeof note, 0, note};
        fields[3] = FieldDesc{'E', 'N', 'N', 0, 0, nullptr};
        ASSERT_EQ(rf_create(&file, name.c_str(), big_work, sizeof big_work), RF_OK);
    }
    void TearDown() override {
        EngineTest::TearDown();
        std::remove(journal.c_str());
    }
    int16_t add(int c) {
        std::memset(note, 0, sizeof note);
        std::snprintf(code, sizeof code, "k%06d", c);
        std::snprintf(group, sizeof group, "%c", 'a' + c % 7);
        // Now and then an image of several pieces: only its first counts as a record.
        std::memset(note, 'n', c % 11 == 0 ? 700 : 10);
        return rf_add(&file, fields);
    }
    int16_t remove(int c) {
        std::snprintf(code, sizeof code, "k%06d", c);
        if (rf_find(&file, 1, code, 'S', RF_FIND_EQUAL) != RF_OK) return RF_NOT_FOUND;
        return rf_delete(&file, fields);
    }
    int32_t stepped(int16_t index) {
        int32_t n = 0;
        for (int16_t r = rf_step(&file, index, RF_FIRST); r == RF_OK; r = rf_step(&file, index, RF_NEXT)) ++n;
        return n;
    }
    int16_t reopen() {
        rf_close(&file);
        return rf_open(&file, name.c_str(), big_work, sizeof big_work);
    }
    // rf_count while every read fails: it can answer only from the stored counts.
    int16_t count_without_reading(int16_t index, int32_t* n) {
        fail_from_nth(DOS_CALL_READ, 1);
        const int16_t r = rf_count(&file, index, n);
        dos_fault_clear();
        return r;
    }
    // Random adds and deletes; the live codes in `present`.
    void churn(int rounds) {
        std::mt19937 rng(7);
        for (int i = 0; i < rounds; ++i) {
            if (present.size() < 20 || rng() % 3 != 0) {
                const int c = static_cast<int>(rng() % 100000);
                if (add(c) == RF_OK) present.push_back(c);
            } else {
                const size_t at = rng() % present.size();
                ASSERT_EQ(remove(present[at]), RF_OK);
                present.erase(present.begin() + static_cast<long>(at));
            }
        }
    }

    std::string journal;
    FieldDesc fields[4];
    char code[12] = {};
    char group[4] = {};
    char note[800] = {};
    char big_work[2048] = {};
    std::vector<int> present;
};

// After random changes the stored counts carry the header's change counter, and a reopened file
// counts every index without a single read, agreeing with stepping.
TEST_F(Counts, StoredCountsSurviveReopenAndMatchStepping) {
    churn(400);
    ASSERT_EQ(rf_close(&file), RF_OK);
    const auto bytes = file_bytes(name);
    EXPECT_EQ(le_get32(bytes.data() + HDR_COUNTS + HDR_COUNTS_STAMP), le_get32(bytes.data() + HDR_CHANGE_COUNTER));
    EXPECT_EQ(le_get32(bytes.data() + HDR_COUNTS + HDR_COUNTS_FIRST + 4 * (RF_DATA_INDEX - 1)),
              static_cast<int32_t>(present.size()));

    ASSERT_EQ(rf_open(&file, name.c_str(), big_work, sizeof big_work), RF_OK);
    for (int16_t index : {1, 2, RF_FREE_INDEX, RF_DATA_INDEX}) {
        int32_t n = -1;
        ASSERT_EQ(count_without_reading(index, &n), RF_OK) << index;
        EXPECT_EQ(n, stepped(index)) << index;
    }
    int32_t n = -1;
    ASSERT_EQ(rf_count(&file, 1, &n), RF_OK);
    EXPECT_EQ(n, static_cast<int32_t>(present.size()));
}

// Counts that cannot be trusted are not used: the walk answers, and the next commit stores fresh
// counts that the following open uses again.
TEST_F(Counts, DoubtfulCountsFallBackToTheWalk) {
    churn(150);
    ASSERT_EQ(rf_close(&file), RF_OK);
    const auto good = file_bytes(name);
    const int32_t records = static_cast<int32_t>(present.size());
    auto at = [](int16_t index) { return HDR_COUNTS + HDR_COUNTS_FIRST + 4 * (index - 1); };
    // A count the file's blocks cannot hold, with a checksum that agrees.
    auto too_many = good;
    {
        RecordFile h{};
        h.access_mode = 'E';
        h.change_counter = le_get32(good.data() + HDR_CHANGE_COUNTER);
        for (int i = 1; i <= RF_MAX_INDEX; ++i) h.index_count[i] = le_get32(good.data() + at(static_cast<int16_t>(i)));
        h.index_count[1] = 1000000;
        hdr_counts_encode(&h, true, too_many.data() + HDR_COUNTS);
    }
    struct Case {
        const char* what;
        int offset;     // byte changed, -1 = the whole area zeroed (a file of an older build)
        int delta;
        const std::vector<uint8_t>* base;
    };
    const Case cases[] = {
        {"zeroed area", -1, 0, &good},
        {"stale stamp", HDR_COUNTS + HDR_COUNTS_STAMP, -1, &good},
        {"damaged count", at(1), 1, &good},
        {"count above the bound", 0, 0, &too_many},
    };
    for (const Case& c : cases) {
        auto bytes = *c.base;
        if (c.offset < 0) std::memset(bytes.data() + HDR_COUNTS, 0, HDR_COUNTS_SIZE);
        else if (c.delta != 0) bytes[static_cast<size_t>(c.offset)] = static_cast<uint8_t>(bytes[static_cast<size_t>(c.offset)] + c.delta);
        write_bytes(name, bytes);
        ASSERT_EQ(rf_open(&file, name.c_str(), big_work, sizeof big_work), RF_OK) << c.what;
        int32_t n = -1;
        EXPECT_NE(count_without_reading(1, &n), RF_OK) << c.what;  // it has to walk
        ASSERT_EQ(rf_count(&file, 1, &n), RF_OK) << c.what;
        EXPECT_EQ(n, records) << c.what;
        ASSERT_EQ(add(200000), RF_OK) << c.what;
        ASSERT_EQ(reopen(), RF_OK) << c.what;
        ASSERT_EQ(count_without_reading(1, &n), RF_OK) << c.what;
        EXPECT_EQ(n, records + 1) << c.what;
        ASSERT_EQ(rf_close(&file), RF_OK);
    }
}

// A change given up and a change that a crash left in the journal: the counts are those of the
// file as it then stands.
TEST_F(Counts, FailedAndRecoveredChangesCountRight) {
    churn(100);
    const auto records = static_cast<int32_t>(present.size());
    int32_t n = -1;
    ASSERT_EQ(rf_count(&file, 1, &n), RF_OK);
    fail_from_nth(DOS_CALL_WRITE, 1);
    EXPECT_NE(add(300000), RF_OK);
    dos_fault_clear();
    for (int16_t index : {1, RF_DATA_INDEX}) {
        ASSERT_EQ(rf_count(&file, index, &n), RF_OK) << index;
        EXPECT_EQ(n, records) << index;
    }

    // Committed to the journal, then every write in place fails and the process dies.
    fail_from_nth(DOS_CALL_WRITE, 2);
    ASSERT_EQ(add(300001), RF_OK);
    dos_fault_clear();
    dos_close(file.file_handle);
    dos_close(file.journal.handle);
    file.state = 'C';
    cache_setup();
    ASSERT_EQ(rf_open(&file, name.c_str(), big_work, sizeof big_work), RF_OK);
    for (int16_t index : {1, RF_DATA_INDEX}) {
        ASSERT_EQ(count_without_reading(index, &n), RF_OK) << index;
        EXPECT_EQ(n, records + 1) << index;
        EXPECT_EQ(stepped(index), records + 1) << index;
    }
}

}  // namespace
