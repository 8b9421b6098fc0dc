// The position file: a close leaves the summaries it had beside the catalogue, the next opener
// places itself by them without walking the index, and a file that no longer describes the
// catalogue exactly is never used.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "engine/context.h"
#include "engine/checksum.h"
#include "engine/le.h"
#include "engine/pos_file.h"
#include "engine/test_support.h"

namespace {

using test_support::EngineTest;
using test_support::file_bytes;
using test_support::file_exists;
using test_support::write_bytes;

constexpr int BOOKS = 1000;
constexpr int16_t BY_NAME = 2;

class PositionFile : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        positions = name + POS_FILE_SUFFIX;
        pos_file_delete(name.c_str());
        fields[0] = FieldDesc{'S', 'S', 'U', sizeof code, 1, code};
        fields[1] = FieldDesc{'S', 'S', 'D', sizeof title, 2, title};
        fields[2] = FieldDesc{'E', 'N', 'N', 0, 0, nullptr};
        create();
        for (int n = 0; n < BOOKS; ++n) ASSERT_EQ(add(n), RF_OK);
    }
    void TearDown() override {
        EngineTest::TearDown();
        pos_file_delete(name.c_str());
    }
    int16_t add(int n) {
        std::snprintf(code, sizeof code, "c%05d", n);
        // Titles in another order than the codes, long enough for many leaves.
        std::snprintf(title, sizeof title, "title %05d of a book", (n * 7919) % 10007);
        return rf_add(&file, fields);
    }
    // The record numbers of the index in order, by stepping.
    std::vector<int32_t> stepped() {
        std::vector<int32_t> out;
        for (int16_t r = rf_step(&file, BY_NAME, RF_FIRST); r == RF_OK; r = rf_step(&file, BY_NAME, RF_NEXT))
            out.push_back(file.current_record);
        return out;
    }
    // Reads from the disk that the first positioning after an open makes, and whether it and a few
    // more land on the records stepping finds there.
    int first_position_reads(bool* right) {
        cache_setup();
        EXPECT_EQ(reopen(), RF_OK);
        dos_fault_clear();
        EXPECT_EQ(rf_position(&file, BY_NAME, BOOKS / 2), RF_OK);
        const int reads = dos_call_count(DOS_CALL_READ);
        const int32_t middle = file.current_record;
        const std::vector<int32_t> order = stepped();
        *right = order.size() == static_cast<size_t>(BOOKS) && middle == order[BOOKS / 2];
        for (const int k : {0, 1, BOOKS / 3, BOOKS - 1}) {
            *right = *right && rf_position(&file, BY_NAME, k) == RF_OK && file.current_record == order[static_cast<size_t>(k)];
        }
        return reads;
    }
    // Positions once past the first screens (the summary is built), then closes: the position
    // file is written.
    void close_with_summary() {
        ASSERT_EQ(rf_position(&file, BY_NAME, BOOKS / 2), RF_OK);
        ASSERT_EQ(rf_close(&file), RF_OK);
        ASSERT_TRUE(file_exists(positions));
    }
    int leaves() {
        int32_t n = 0;
        for (const PosSummary& s : engine().positions.summaries)
            if (s.owner == file.file_handle && s.index == BY_NAME) n = s.leaves;
        return n;
    }

    std::string positions;
    FieldDesc fields[3];
    char code[8] = {};
    char title[40] = {};
};

// The next opener reads the position file and the one leaf it needs instead of every leaf of the
// index; the rows are those stepping finds.
TEST_F(PositionFile, TheNextOpenerIsPlacedWithoutAWalk) {
    close_with_summary();
    bool right = false;
    const int with_file = first_position_reads(&right);
    EXPECT_TRUE(right);
    const int walked = leaves();
    ASSERT_GE(walked, 20) << "the fixture must give the index many leaves";
    EXPECT_LE(with_file, 6);
    ASSERT_EQ(rf_close(&file), RF_OK);

    std::remove(positions.c_str());
    const int without = first_position_reads(&right);
    EXPECT_TRUE(right);
    EXPECT_GE(without, walked);
}

// Without a position file the first change confirms the stored counts against the tree before
// storing them again: a pass over the file in a few large reads, not one read per leaf.
TEST_F(PositionFile, WithoutOneTheFirstChangeConfirmsTheCountsInLargeReads) {
    ASSERT_EQ(rf_close(&file), RF_OK);
    std::remove(positions.c_str());
    cache_setup();
    ASSERT_EQ(reopen(), RF_OK);
    dos_fault_clear();
    ASSERT_EQ(add(BOOKS), RF_OK);
    const int reads = dos_call_count(DOS_CALL_READ);
    ASSERT_GE(file.next_free_block, 64) << "the fixture must fill many blocks";
    EXPECT_LE(reads, file.next_free_block / 4);  // a walk reads every leaf of each index
    EXPECT_EQ(file.counts_confirmed, 1);
    for (const int16_t index : {int16_t{1}, BY_NAME}) {
        int32_t count = 0;
        ASSERT_EQ(rf_count(&file, index, &count), RF_OK);
        EXPECT_EQ(count, BOOKS + 1) << index;
    }
}

// A catalogue made in one batch confirms its counts while the blocks the batch made are in the
// cache only: they are counted too, and the counts it stores are right.
TEST_F(PositionFile, ABatchOfNewBlocksKeepsItsCountsKnown) {
    ASSERT_EQ(rf_close(&file), RF_OK);
    std::remove(name.c_str());
    pos_file_delete(name.c_str());
    create();
    ASSERT_EQ(rf_begin_batch(&file), RF_OK);
    for (int n = 0; n < BOOKS; ++n) ASSERT_EQ(add(n), RF_OK);
    ASSERT_EQ(rf_end_batch(&file), RF_OK);
    ASSERT_EQ(rf_close(&file), RF_OK);
    ASSERT_EQ(reopen(), RF_OK);
    EXPECT_EQ(file.index_count[1], BOOKS);
    EXPECT_EQ(file.index_count[BY_NAME], BOOKS);
    EXPECT_EQ(file.index_count[RF_DATA_INDEX], BOOKS);
}

// Without a position file, the first screens are reached by stepping from the first record: a
// few reads instead of a walk of every leaf, the same rows, and nothing to save at the close.
TEST_F(PositionFile, TheFirstScreenWithoutOneStepsFromTheStart) {
    ASSERT_EQ(rf_close(&file), RF_OK);
    std::remove(positions.c_str());
    ASSERT_EQ(reopen(), RF_OK);
    const std::vector<int32_t> order = stepped();
    ASSERT_EQ(order.size(), static_cast<size_t>(BOOKS));
    ASSERT_EQ(rf_close(&file), RF_OK);
    for (const int k : {0, 33, 200}) {
        SCOPED_TRACE(k);
        cache_setup();
        ASSERT_EQ(reopen(), RF_OK);
        dos_fault_clear();
        ASSERT_EQ(rf_position(&file, BY_NAME, k), RF_OK);
        EXPECT_EQ(file.current_record, order[static_cast<size_t>(k)]);
        EXPECT_LE(dos_call_count(DOS_CALL_READ), 3 + k / 10);  // the descent and the leaves passed
        EXPECT_EQ(leaves(), 0);  // no summary was built
        ASSERT_EQ(rf_step(&file, BY_NAME, RF_NEXT), RF_OK);  // stepping goes on from there
        EXPECT_EQ(file.current_record, order[static_cast<size_t>(k) + 1]);
        ASSERT_EQ(rf_close(&file), RF_OK);
        EXPECT_FALSE(file_exists(positions));
    }
}

// Position files that no longer describe the catalogue as it is: each is ignored, the index is
// walked, and the rows are right.
TEST_F(PositionFile, OneThatDoesNotDescribeTheCatalogueIsNeverUsed) {
    const char* const cases[] = {"a change since, closed without a summary", "a count changed, checksum and all",
                                 "cut short", "the catalogue written again by someone else",
                                 "a summary's checksum wrong, its numbers right"};
    ASSERT_EQ(rf_close(&file), RF_OK);
    for (const char* what : cases) {
        SCOPED_TRACE(what);
        const std::string c = what;
        ASSERT_EQ(reopen(), RF_OK);
        close_with_summary();
        auto p = file_bytes(positions);
        if (c == cases[0]) {
            ASSERT_EQ(reopen(), RF_OK);
            ASSERT_EQ(add(BOOKS + 1), RF_OK);
            ASSERT_EQ(rf_delete(&file, fields), RF_OK);  // the count is as before
            ASSERT_EQ(rf_close(&file), RF_OK);
        } else if (c == cases[1]) {
            const int at = POS_FILE_HEADER + POS_FILE_SUMMARY_HEAD + 2;
            le_put16(p.data() + at, static_cast<int16_t>(le_get16(p.data() + at) + 1));
            write_bytes(positions, p);
        } else if (c == cases[2]) {
            p.resize(p.size() - 3);
            write_bytes(positions, p);
        } else if (c == cases[4]) {
            const int32_t listed = le_get32(p.data() + POS_FILE_HEADER + 4);
            p[POS_FILE_HEADER + POS_FILE_SUMMARY_HEAD + 4 * static_cast<size_t>(listed)] ^= 0x01;
            write_bytes(positions, p);
        } else {
            write_bytes(name, file_bytes(name));
        }
        bool right = false;
        const int reads = first_position_reads(&right);
        EXPECT_TRUE(right);
        EXPECT_GE(reads, leaves());
        ASSERT_EQ(rf_close(&file), RF_OK);
    }
}

// Position files with every checksum right that still do not tell the truth about the leaves (two
// leaves swapped; a record counted in the wrong one of two neighbours): the tree does not confirm
// them, so the summary is built from the tree and every position lands on its own record.
TEST_F(PositionFile, OneTheTreeDoesNotConfirmIsReplacedByTheTreesOwn) {
    ASSERT_EQ(rf_close(&file), RF_OK);
    ASSERT_EQ(reopen(), RF_OK);
    const std::vector<int32_t> order = stepped();
    ASSERT_EQ(order.size(), static_cast<size_t>(BOOKS));
    close_with_summary();
    const auto good = file_bytes(positions);
    ASSERT_EQ(le_get16(good.data() + POS_FILE_HEADER), BY_NAME);
    const int32_t leaves_listed = le_get32(good.data() + POS_FILE_HEADER + 4);
    ASSERT_GE(leaves_listed, 20);
    const size_t first = POS_FILE_HEADER + POS_FILE_SUMMARY_HEAD;
    auto entry = [&](std::vector<uint8_t>& p, int j) { return p.data() + first + 4 * static_cast<size_t>(j); };
    const int j = leaves_listed / 2;
    for (const char* what : {"two leaves swapped", "a count moved to the next leaf"}) {
        SCOPED_TRACE(what);
        auto p = good;
        if (std::string(what) == "two leaves swapped") {
            uint8_t a[4];
            std::memcpy(a, entry(p, j), 4);
            std::memcpy(entry(p, j), entry(p, j + 1), 4);
            std::memcpy(entry(p, j + 1), a, 4);
        } else {
            le_put16(entry(p, j) + 2, static_cast<int16_t>(le_get16(entry(p, j) + 2) - 1));
            le_put16(entry(p, j + 1) + 2, static_cast<int16_t>(le_get16(entry(p, j + 1) + 2) + 1));
        }
        const uint32_t seed = static_cast<uint32_t>(le_get32(p.data() + POS_FILE_HEADER_CHECKSUM));
        const size_t body = POS_FILE_SUMMARY_HEAD + 4 * static_cast<size_t>(leaves_listed);
        le_put32(p.data() + POS_FILE_HEADER + body,
                 static_cast<int32_t>(checksum32(p.data() + POS_FILE_HEADER, static_cast<int>(body), seed)));
        write_bytes(positions, p);
        cache_setup();
        ASSERT_EQ(reopen(), RF_OK);
        int wrong = 0;
        for (int k = 0; k < BOOKS; ++k) {
            const int16_t r = rf_position(&file, BY_NAME, k);
            if (r != RF_OK || file.current_record != order[static_cast<size_t>(k)]) ++wrong;
        }
        EXPECT_EQ(wrong, 0);
        ASSERT_EQ(rf_close(&file), RF_OK);
    }
}

// A new catalogue never meets the position file of an old one of its name.
TEST_F(PositionFile, ANewCatalogueRemovesAnOldOnesPositionFile) {
    close_with_summary();
    ASSERT_EQ(std::remove(name.c_str()), 0);
    write_bytes(name + POS_FILE_NEW_SUFFIX, {'x'});
    create();
    EXPECT_FALSE(file_exists(positions));
    EXPECT_FALSE(file_exists(name + POS_FILE_NEW_SUFFIX));
}

}  // namespace
