// The position of a found record (rf_rank) against stepping from the first record: after finds of
// every kind, after changes, on an index of duplicates, and where the cursor stands on nothing.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "engine/rf_rank.h"
#include "engine/test_support.h"

namespace {

using test_support::EngineTest;

struct Row {
    char code[12];
    char group[8];
    char note[320];
};

class Rank : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        ASSERT_EQ(rf_create(&file, name.c_str(), work, sizeof work), RF_OK);
        fields[0] = FieldDesc{'S', 'S', 'U', sizeof row.code, 1, row.code};
        fields[1] = FieldDesc{'S', 'S', 'D', sizeof row.group, 2, row.group};
        fields[2] = FieldDesc{'S', 'N', 'N', sizeof row.note, 0, row.note};
        fields[3] = FieldDesc{'E', 'N', 'N', 0, 0, nullptr};
    }
    void add(int code) {
        std::memset(&row, 0, sizeof row);
        std::snprintf(row.code, sizeof row.code, "k%05d", code);
        std::snprintf(row.group, sizeof row.group, "g%02d", code % 17);
        std::memset(row.note, 'n', static_cast<size_t>(code % 7 == 0 ? 300 : 10));   // some of several pieces
        ASSERT_EQ(rf_add(&file, fields), RF_OK);
    }
    // The position stepping gives the record the index stands on now.
    int32_t stepped_position(int16_t index) {
        const int32_t want = file.current_record;
        int32_t n = 0;
        for (int16_t r = rf_step(&file, index, RF_FIRST); r == RF_OK; r = rf_step(&file, index, RF_NEXT), ++n)
            if (file.current_record == want) return n;
        return -1;
    }
    // rf_rank where the index stands, checked against stepping.
    void check_here(int16_t index) {
        int32_t ranked = -2;
        const int32_t record = file.current_record;
        ASSERT_EQ(rf_rank(&file, index, &ranked), RF_OK);
        EXPECT_EQ(file.current_record, record);   // untouched
        EXPECT_EQ(ranked, stepped_position(index));
    }

    Row row{};
    FieldDesc fields[4];
};

TEST_F(Rank, AFoundRecordsPositionIsWhereSteppingFindsIt) {
    for (int code = 0; code < 900; ++code) add((code * 389) % 900);
    for (const char* text : {"k00000", "k00001", "k00450", "k00899", "k0045", "a", "k004505"}) {
        SCOPED_TRACE(text);
        ASSERT_GE(rf_find(&file, 1, text, 'S', RF_FIND_AT_OR_AFTER), 0);
        check_here(1);
    }
    // Among duplicates a find stands on the first of them, in the order of the index.
    for (const char* group : {"g00", "g08", "g16", "g1"}) {
        SCOPED_TRACE(group);
        ASSERT_GE(rf_find(&file, 2, group, 'S', RF_FIND_AT_OR_AFTER), 0);
        check_here(2);
    }
    ASSERT_EQ(rf_step(&file, 2, RF_LAST), RF_OK);
    check_here(2);
    // After changes the summary the rank reads is kept exact.
    for (int code = 900; code < 1100; ++code) add(code);
    ASSERT_EQ(rf_find(&file, 1, "k00300", 'S', RF_FIND_EQUAL), RF_OK);
    ASSERT_EQ(rf_delete(&file, fields), RF_OK);
    ASSERT_EQ(rf_find(&file, 1, "k01050", 'S', RF_FIND_EQUAL), RF_OK);
    check_here(1);
    ASSERT_EQ(rf_find(&file, 1, "k00301", 'S', RF_FIND_EQUAL), RF_OK);
    check_here(1);
}

TEST_F(Rank, NoRecordUnderTheCursorIsNoCurrent) {
    for (int code = 0; code < 50; ++code) add(code);
    ASSERT_EQ(rf_close(&file), RF_OK);
    ASSERT_EQ(reopen(), RF_OK);
    int32_t ranked = 0;
    EXPECT_EQ(rf_rank(&file, 1, &ranked), RF_NO_CURRENT);   // never positioned since the open
    EXPECT_EQ(ranked, -1);
    ASSERT_EQ(rf_find(&file, 1, "z", 'S', RF_FIND_AT_OR_AFTER), RF_NOT_FOUND);
    EXPECT_EQ(rf_rank(&file, 1, &ranked), RF_NO_CURRENT);   // past the end
    ASSERT_EQ(rf_find(&file, 1, "k00010", 'S', RF_FIND_EQUAL), RF_OK);
    ASSERT_EQ(rf_delete(&file, fields), RF_OK);
    EXPECT_EQ(rf_rank(&file, 1, &ranked), RF_NO_CURRENT);   // its record deleted
    EXPECT_EQ(rf_rank(&file, 0, &ranked), RF_BAD_ARGUMENT);
    EXPECT_EQ(rf_rank(&file, 1, nullptr), RF_BAD_ARGUMENT);
    ASSERT_EQ(rf_close(&file), RF_OK);
    EXPECT_EQ(rf_rank(&file, 1, &ranked), RF_NOT_OPEN);
}

}  // namespace
