// Counting and positioning by ordinal (rf_count, rf_position) against stepping from the first
// record, over random adds, updates and deletes, failed changes, and another handle's changes.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "engine/test_support.h"

namespace {

using test_support::EngineTest;

struct Row {
    char code[12];
    char name[24];
    char note[900];
};

// What stepping an index from its first record sees: (key text, record number) per record.
using Walk = std::vector<std::pair<std::string, int32_t>>;

Walk step_walk(RecordFile* f, int16_t index) {
    Walk out;
    for (int16_t r = rf_step(f, index, RF_FIRST); r == RF_OK; r = rf_step(f, index, RF_NEXT))
        out.emplace_back(f->op_key, f->current_record);
    return out;
}

class Positions : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        ASSERT_EQ(rf_create(&file, name.c_str(), big_work, sizeof big_work), RF_OK);
        point(&row);
    }
    void point(Row* r) {
        fields[0] = FieldDesc{'S', 'S', 'U', sizeof r->code, 1, r->code};
        fields[1] = FieldDesc{'S', 'S', 'D', sizeof r->name, 2, r->name};
        fields[2] = FieldDesc{'S', 'N', 'N', sizeof r->note, 0, r->note};
        fields[3] = FieldDesc{'E', 'N', 'N', 0, 0, nullptr};
    }
    int pick(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); }
    void fill(int code) {
        std::memset(&row, 0, sizeof row);
        std::snprintf(row.code, sizeof row.code, "k%06d", code);
        std::snprintf(row.name, sizeof row.name, "%c%c", 'a' + pick(0, 5), 'a' + pick(0, 5));
        // Now and then an image of several pieces, whose group may run into the next leaf.
        const int note = pick(0, 9) == 0 ? pick(300, 800) : pick(0, 20);
        std::memset(row.note, 'n', static_cast<size_t>(note));
    }
    // Positions on the record of `code` by index 1.
    bool go_to(int code) {
        char text[12];
        std::snprintf(text, sizeof text, "k%06d", code);
        return rf_find(&file, 1, text, 'S', RF_FIND_EQUAL) == RF_OK;
    }

    // rf_count and rf_position on `f` agree with stepping, for every position when `every`, else
    // for a few; after a positioning, next and previous go on from there as they would from a step.
    void agree(RecordFile* f, int16_t index, bool every) {
        SCOPED_TRACE(testing::Message() << "index " << index);
        const Walk walk = step_walk(f, index);
        int32_t count = -1;
        ASSERT_EQ(rf_count(f, index, &count), RF_OK);
        ASSERT_EQ(count, static_cast<int32_t>(walk.size()));
        const int n = static_cast<int>(walk.size());
        std::vector<int> positions;
        if (every) {
            for (int k = 0; k < n; ++k) positions.push_back(k);
        } else if (n > 0) {
            positions = {0, n - 1, n / 2, pick(0, n - 1), pick(0, n - 1)};
        }
        for (int k : positions) {
            SCOPED_TRACE(testing::Message() << "position " << k);
            ASSERT_EQ(rf_position(f, index, k), RF_OK);
            EXPECT_EQ(f->current_record, walk[k].second);
            EXPECT_EQ(std::string(f->op_key), walk[k].first);
            if (!every) {
                EXPECT_EQ(rf_step(f, index, RF_NEXT), k + 1 < n ? RF_OK : RF_NOT_FOUND);
                if (k + 1 < n) {
                    EXPECT_EQ(f->current_record, walk[k + 1].second);
                }
                ASSERT_EQ(rf_position(f, index, k), RF_OK);
                EXPECT_EQ(rf_step(f, index, RF_PREV), k > 0 ? RF_OK : RF_NOT_FOUND);
                if (k > 0) {
                    EXPECT_EQ(f->current_record, walk[k - 1].second);
                }
            }
        }
        EXPECT_EQ(rf_position(f, index, n), RF_NOT_FOUND);
        EXPECT_EQ(f->current_record, -1);
        EXPECT_EQ(rf_position(f, index, -1), RF_NOT_FOUND);
    }

    std::mt19937 rng{15};
    Row row{};
    FieldDesc fields[4];
    char big_work[2000] = {};
};

}  // namespace

TEST_F(Positions, EmptyAndMisusedCalls) {
    int32_t count = -1;
    EXPECT_EQ(rf_count(&file, 1, &count), RF_OK);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(rf_position(&file, 1, 0), RF_NOT_FOUND);
    EXPECT_EQ(rf_count(&file, 0, &count), RF_BAD_ARGUMENT);
    EXPECT_EQ(rf_count(&file, RF_MAX_INDEX + 1, &count), RF_BAD_ARGUMENT);
    EXPECT_EQ(rf_count(&file, 1, nullptr), RF_BAD_ARGUMENT);
    EXPECT_EQ(rf_position(&file, 0, 0), RF_BAD_ARGUMENT);
    ASSERT_EQ(rf_close(&file), RF_OK);
    EXPECT_EQ(rf_count(&file, 1, &count), RF_NOT_OPEN);
    EXPECT_EQ(rf_position(&file, 1, 0), RF_NOT_OPEN);
}

// Every change between the checks goes through summaries already built, so that what is checked is
// how they were kept up to date, not a fresh build.
TEST_F(Positions, AgreeWithSteppingOverRandomChanges) {
    std::vector<int> present;
    int next_code = 0;
    for (int round = 0; round < 500; ++round) {
        const int op = pick(0, 9);
        if (op < 6 || present.size() < 5) {
            fill(next_code);
            // Codes arrive out of order, so that records go into the middle and the ends.
            const int code = (next_code * 7919) % 100000;
            std::snprintf(row.code, sizeof row.code, "k%06d", code);
            ++next_code;
            ASSERT_EQ(rf_add(&file, fields), RF_OK);
            present.push_back(code);
        } else if (op < 8) {
            const size_t at = static_cast<size_t>(pick(0, static_cast<int>(present.size()) - 1));
            ASSERT_TRUE(go_to(present[at]));
            ASSERT_EQ(rf_delete(&file, fields), RF_OK);
            present.erase(present.begin() + static_cast<long>(at));
        } else {
            const int code = present[static_cast<size_t>(pick(0, static_cast<int>(present.size()) - 1))];
            ASSERT_TRUE(go_to(code));
            ASSERT_EQ(rf_read(&file, fields), RF_OK);
            std::snprintf(row.name, sizeof row.name, "%c", 'a' + pick(0, 9));
            ASSERT_EQ(rf_update(&file, fields), RF_OK);
        }
        // Keep the summaries in use: a count and a position on each index after every change.
        for (int16_t index : {1, 2, RF_DATA_INDEX}) {
            int32_t count = 0;
            ASSERT_EQ(rf_count(&file, index, &count), RF_OK);
            if (count > 0) {
                ASSERT_EQ(rf_position(&file, index, pick(0, count - 1)), RF_OK);
            }
        }
        if (round % 50 == 49)
            for (int16_t index : {1, 2, RF_FREE_INDEX, RF_DATA_INDEX}) agree(&file, index, false);
    }
    for (int16_t index : {1, 2, RF_DATA_INDEX}) agree(&file, index, true);
    // Reopened, the summaries are built from the file and say the same.
    ASSERT_EQ(rf_close(&file), RF_OK);
    ASSERT_EQ(rf_open(&file, name.c_str(), big_work, sizeof big_work), RF_OK);
    for (int16_t index : {1, 2, RF_DATA_INDEX}) agree(&file, index, true);
}

// A change that fails part way leaves the summaries no less true than stepping.
TEST_F(Positions, AgreeAfterFailedChanges) {
    for (int code = 0; code < 300; ++code) {
        fill(code);
        ASSERT_EQ(rf_add(&file, fields), RF_OK);
    }
    for (int16_t index : {1, 2}) agree(&file, index, false);
    for (int attempt = 0; attempt < 40; ++attempt) {
        fill(1000 + attempt);
        test_support::fail_nth(DOS_CALL_WRITE, pick(1, 4));
        const int16_t r = rf_add(&file, fields);
        dos_fault_clear();
        (void)r;  // either way, what follows must agree
        for (int16_t index : {1, 2}) agree(&file, index, false);
    }
}

// Another handle's changes reach this handle's counts and positions.
TEST_F(Positions, AnotherHandlesChangesAreSeen) {
    ASSERT_EQ(rf_close(&file), RF_OK);
    RecordFile other{};
    char other_work[2000];
    ASSERT_EQ(rf_open_shared(&file, name.c_str(), big_work, sizeof big_work), RF_OK);
    ASSERT_EQ(rf_open_shared(&other, name.c_str(), other_work, sizeof other_work), RF_OK);
    if (file.access_mode != 'S' || other.access_mode != 'S') GTEST_SKIP() << "no byte-range locks here";
    for (int code = 0; code < 120; ++code) {
        fill(code);
        ASSERT_EQ(rf_add(code % 2 ? &other : &file, fields), RF_OK);
        if (code % 10 == 9) {
            agree(&file, 1, false);
            agree(&other, 2, false);
        }
    }
    ASSERT_TRUE(go_to(17));
    ASSERT_EQ(rf_delete(&file, fields), RF_OK);
    agree(&other, 1, true);
    ASSERT_EQ(rf_close(&other), RF_OK);
}
