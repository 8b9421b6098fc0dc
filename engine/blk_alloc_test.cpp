// Header writes, block and record number allocation, and extending the file ahead of splits.
#include <gtest/gtest.h>

#include <vector>

#include "engine/context.h"
#include "engine/hdr.h"
#include "engine/le.h"
#include "engine/op.h"
#include "engine/test_support.h"

using namespace test_support;

namespace {

class AllocTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        apply_at_commit();  // the header on the disk is looked at after each change
        create();
        dos_fault_clear();
    }
    // The header numbers as the file holds them now.
    FileHeader on_disk() {
        FileHeader h{};
        const auto bytes = file_bytes(name);
        EXPECT_TRUE(hdr_decode(bytes.data(), &h));
        return h;
    }
};

// The header of an open file changes with the change that changes it: one counter step per
// committed change, written at its commit; a change given up leaves the counter as it was.
TEST_F(AllocTest, EveryCommitRaisesTheCounterByOne) {
    const int32_t start = on_disk().change_counter;
    for (int k = 1; k <= 2; ++k) {
        ASSERT_EQ(op_begin_change(&file), RF_OK);
        ASSERT_EQ(hdr_write(&file), RF_OK);
        ASSERT_EQ(hdr_write(&file), RF_OK);
        EXPECT_EQ(on_disk().change_counter, start + k - 1);  // nothing written yet
        ASSERT_EQ(op_end_change(&file), RF_OK);
        EXPECT_EQ(file.header_dirty, 0);
        EXPECT_EQ(on_disk().change_counter, start + k);
    }
    const struct { DosCall call; DosFaultKind kind; int16_t expected; } cases[] = {
        {DOS_CALL_WRITE, DOS_FAULT_FAIL, RF_IO_ERROR},
        {DOS_CALL_WRITE, DOS_FAULT_SHORT, RF_IO_ERROR},
        {DOS_CALL_SYNC_DATA, DOS_FAULT_FAIL, RF_IO_ERROR},
    };
    for (const auto& c : cases) {
        const int32_t before = file.change_counter;
        ASSERT_EQ(op_begin_change(&file), RF_OK);
        file.next_record += 5;
        ASSERT_EQ(hdr_write(&file), RF_OK);
        fail_nth(c.call, 1, c.kind);
        EXPECT_EQ(op_end_change(&file), c.expected);
        dos_fault_clear();
        EXPECT_EQ(file.change_counter, before);  // the change was given up whole
        EXPECT_EQ(file.next_record, on_disk().next_record);
        EXPECT_EQ(on_disk().change_counter, before);
    }
}

TEST_F(AllocTest, HeaderChecksAreForSharedAccessOnly) {
    uint8_t bytes[HEADER_SIZE];
    EXPECT_EQ(hdr_changed(&file), RF_OK);
    EXPECT_EQ(dos_call_count(DOS_CALL_READ), 0);

    // Another writer's header: a new counter, a taller tree.
    FileHeader other = hdr_from_handle(&file);
    other.change_counter += 5;
    other.next_record = 40;
    hdr_encode(other, bytes);
    auto file_image = file_bytes(name);
    std::copy(bytes, bytes + HEADER_SIZE, file_image.begin());
    write_bytes(name, file_image);

    file.access_mode = 'S';
    file.file_lock = 'L';
    EXPECT_EQ(hdr_changed(&file), RF_OK);  // while holding the file lock nobody else writes
    file.file_lock = 'U';
    EXPECT_EQ(hdr_changed(&file), -1);
    EXPECT_EQ(file.change_counter, other.change_counter);
    EXPECT_EQ(hdr_changed(&file), RF_OK);

    uint8_t block[BLOCK_SIZE];
    ASSERT_EQ(blk_read(&file, 0, block), RF_OK);  // cached now
    other.change_counter += 1;
    hdr_encode(other, bytes);
    std::copy(bytes, bytes + HEADER_SIZE, file_image.begin());
    write_bytes(name, file_image);
    file.file_lock = 'L';
    file.header_dirty = 1;
    EXPECT_EQ(hdr_refresh(&file), RF_OK);
    EXPECT_EQ(file.next_record, 40);
    EXPECT_EQ(file.change_counter, other.change_counter);
    EXPECT_EQ(file.header_dirty, 0);
    const int reads = dos_call_count(DOS_CALL_READ);
    ASSERT_EQ(blk_read(&file, 0, block), RF_OK);
    EXPECT_EQ(dos_call_count(DOS_CALL_READ), reads + 1);  // the refresh forgot the cached block
    file.access_mode = 'E';
    file.file_lock = 'U';
}

TEST_F(AllocTest, BlockNumbersAreHandedOutOnceAndNeverWrap) {
    ASSERT_EQ(op_begin_change(&file), RF_OK);
    EXPECT_EQ(blk_alloc(&file), 1);
    EXPECT_EQ(blk_alloc(&file), 2);
    EXPECT_EQ(on_disk().next_free_block, 1);  // the header waits for the commit
    ASSERT_EQ(op_end_change(&file), RF_OK);
    EXPECT_EQ(on_disk().next_free_block, 3);

    dos_fault_clear();
    file.write_policy = 0;
    file.header_dirty = 0;
    EXPECT_EQ(blk_alloc(&file), 3);
    EXPECT_EQ(file.header_dirty, 1);
    EXPECT_EQ(dos_call_count(DOS_CALL_WRITE), 0);  // the header waits for the close
    file.write_policy = 3;

    file.next_free_block = MAX_BLOCK_NUMBER;
    EXPECT_EQ(blk_alloc(&file), MAX_BLOCK_NUMBER);
    file.header_dirty = 0;
    EXPECT_EQ(blk_alloc(&file), RF_NO_BLOCKS);
    EXPECT_EQ(file.next_free_block, MAX_BLOCK_NUMBER + 1);
    EXPECT_EQ(file.header_dirty, 0);
    file.next_free_block = 3;
}

// An open file grows BLK_EXTEND_STEP zero blocks at a time, when the change that needs them commits.
TEST_F(AllocTest, ReserveGrowsTheFileInSteps) {
    // A fresh file already has the two spare blocks its first split needs.
    EXPECT_EQ(blk_reserve(&file), RF_OK);
    EXPECT_EQ(file.block_extent, 3);

    ASSERT_EQ(op_begin_change(&file), RF_OK);
    file.next_free_block = 2;
    file.tree_height = 2;
    EXPECT_EQ(blk_reserve(&file), RF_OK);  // needs 2 + 2 + 1 = 5: one step
    EXPECT_EQ(file.block_extent, 3 + BLK_EXTEND_STEP);
    EXPECT_EQ(file_bytes(name).size(), 4u * 1024);
    ASSERT_EQ(op_end_change(&file), RF_OK);
    EXPECT_EQ(dos_call_count(DOS_CALL_SYNC_DATA), 1);  // the journal's: growing needs no sync of its own
    const auto bytes = file_bytes(name);
    ASSERT_EQ(bytes.size(), (4u + BLK_EXTEND_STEP) * 1024);
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 4096, bytes.end()), std::vector<uint8_t>(BLK_EXTEND_STEP * 1024, 0));
    EXPECT_EQ(on_disk().block_extent, 3 + BLK_EXTEND_STEP);

    // A full disk refuses the growth at the commit: the change is given up, the file as it was.
    ASSERT_EQ(op_begin_change(&file), RF_OK);
    file.next_free_block = static_cast<int16_t>(file.block_extent - 1);
    ASSERT_EQ(blk_reserve(&file), RF_OK);
    DosFaultPlan plan;
    plan.disk_space = 3 * BLOCK_SIZE;
    dos_fault_plan(plan);
    EXPECT_EQ(op_end_change(&file), RF_DISK_FULL);
    dos_fault_clear();
    EXPECT_EQ(file.block_extent, 3 + BLK_EXTEND_STEP);
    EXPECT_EQ(file.next_free_block, 2);
    EXPECT_EQ(on_disk().block_extent, 3 + BLK_EXTEND_STEP);
}

TEST_F(AllocTest, ReserveRefusesBlocksPastTheNumberRange) {
    file.next_free_block = MAX_BLOCK_NUMBER - 1;  // needs extent 32767: blocks up to 32766
    file.block_extent = MAX_BLOCK_NUMBER;
    EXPECT_EQ(blk_reserve(&file), RF_OK);
    EXPECT_EQ(file.block_extent, MAX_BLOCK_NUMBER + 1);
    file.next_free_block = MAX_BLOCK_NUMBER;  // would need block 32767
    const int writes = dos_call_count(DOS_CALL_WRITE);
    EXPECT_EQ(blk_reserve(&file), RF_NO_BLOCKS);
    EXPECT_EQ(file.detail_status, RF_NO_BLOCKS);
    EXPECT_EQ(file.block_extent, MAX_BLOCK_NUMBER + 1);
    EXPECT_EQ(dos_call_count(DOS_CALL_WRITE), writes);
    // Leave the file small again for the close.
    file.next_free_block = 1;
    file.block_extent = 3;
}

TEST_F(AllocTest, RecordNumbersComeFromTheHeader) {
    ASSERT_EQ(rec_alloc_number(&file), RF_OK);
    EXPECT_EQ(file.op_record, 1);
    ASSERT_EQ(rec_alloc_number(&file), RF_OK);
    EXPECT_EQ(file.op_record, 2);
    EXPECT_EQ(on_disk().next_record, 3);
    EXPECT_EQ(file.write_depth, 0);

    // The number's commit fails: the number is not consumed.
    fail_nth(DOS_CALL_SYNC_DATA, 1);
    EXPECT_EQ(rec_alloc_number(&file), RF_IO_ERROR);
    dos_fault_clear();
    EXPECT_EQ(file.next_record, 3);
    EXPECT_EQ(on_disk().next_record, 3);

    RecordFile closed{};
    EXPECT_EQ(rec_alloc_number(&closed), RF_NOT_OPEN);
}

}  // namespace
