// Header writes, block and record number allocation, and extending the file ahead of splits.
#include <gtest/gtest.h>

#include <vector>

#include "engine/context.h"
#include "engine/hdr.h"
#include "engine/le.h"
#include "engine/test_support.h"

using namespace test_support;

namespace {

class AllocTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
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

TEST_F(AllocTest, EveryHeaderWriteRaisesTheCounterByOne) {
    const int32_t start = file.change_counter;
    file.header_dirty = 1;
    ASSERT_EQ(hdr_write(&file), RF_OK);
    EXPECT_EQ(file.header_dirty, 0);
    EXPECT_EQ(on_disk().change_counter, start + 1);
    ASSERT_EQ(hdr_write(&file), RF_OK);
    EXPECT_EQ(on_disk().change_counter, start + 2);

    const struct { DosCall call; DosFaultKind kind; int16_t expected; } cases[] = {
        {DOS_CALL_WRITE, DOS_FAULT_FAIL, RF_IO_ERROR},
        {DOS_CALL_WRITE, DOS_FAULT_SHORT, RF_SHORT_WRITE},
    };
    for (const auto& c : cases) {
        file.header_dirty = 1;
        const int32_t before = file.change_counter;
        fail_nth(c.call, 1, c.kind);
        EXPECT_EQ(hdr_write(&file), c.expected);
        dos_fault_clear();
        EXPECT_EQ(engine().io_status, c.expected);
        EXPECT_EQ(file.change_counter, before + 1);  // consumed all the same
        EXPECT_EQ(file.header_dirty, 1);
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
    EXPECT_EQ(blk_alloc(&file), 1);
    EXPECT_EQ(blk_alloc(&file), 2);
    EXPECT_EQ(on_disk().next_free_block, 3);  // written at once under write-through

    fail_nth(DOS_CALL_WRITE, 1);
    EXPECT_EQ(blk_alloc(&file), -1);
    dos_fault_clear();
    EXPECT_EQ(file.next_free_block, 4);  // the number stays consumed

    file.write_policy = 0;
    file.header_dirty = 0;
    EXPECT_EQ(blk_alloc(&file), 4);
    EXPECT_EQ(file.header_dirty, 1);
    EXPECT_EQ(dos_call_count(DOS_CALL_WRITE), 0);  // the header waits for the close

    file.next_free_block = MAX_BLOCK_NUMBER;
    EXPECT_EQ(blk_alloc(&file), MAX_BLOCK_NUMBER);
    file.header_dirty = 0;
    EXPECT_EQ(blk_alloc(&file), RF_NO_BLOCKS);
    EXPECT_EQ(file.next_free_block, MAX_BLOCK_NUMBER + 1);
    EXPECT_EQ(file.header_dirty, 0);
}

TEST_F(AllocTest, ReserveKeepsHeightPlusOneSpareBlocks) {
    // A fresh file already has the two spare blocks its first split needs.
    EXPECT_EQ(blk_reserve(&file), RF_OK);
    EXPECT_EQ(dos_call_count(DOS_CALL_WRITE), 0);
    EXPECT_EQ(file.block_extent, 3);

    file.next_free_block = 2;
    file.tree_height = 2;
    EXPECT_EQ(blk_reserve(&file), RF_OK);  // needs 2 + 2 + 1 = 5
    EXPECT_EQ(file.block_extent, 5);
    EXPECT_EQ(file.file_extended, 0);
    EXPECT_EQ(dos_call_count(DOS_CALL_COMMIT), 1);
    const auto bytes = file_bytes(name);
    EXPECT_EQ(bytes.size(), 6u * 1024);
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 4096, bytes.end()), std::vector<uint8_t>(2048, 0));
    EXPECT_EQ(on_disk().block_extent, 5);
}

TEST_F(AllocTest, ReserveStopsAtTheFirstBlockItCannotWrite) {
    file.next_free_block = 3;
    DosFaultPlan plan;
    plan.disk_space = BLOCK_SIZE;
    dos_fault_plan(plan);
    EXPECT_EQ(blk_reserve(&file), RF_SHORT_WRITE);  // needs blocks 3 and 4; only 3 fits
    EXPECT_EQ(dos_call_count(DOS_CALL_COMMIT), 0);
    dos_fault_clear();
    EXPECT_EQ(file.detail_status, RF_SHORT_WRITE);
    EXPECT_EQ(file.block_extent, 4);
    EXPECT_EQ(file_bytes(name).size(), 5u * 1024);

    fail_nth(DOS_CALL_WRITE, 1);
    EXPECT_EQ(blk_reserve(&file), RF_SHORT_WRITE);  // refused is reported as short too
    fail_nth(DOS_CALL_COMMIT, 1);
    EXPECT_EQ(blk_reserve(&file), RF_IO_ERROR);
    dos_fault_clear();
    EXPECT_EQ(file.block_extent, 5);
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

    fail_nth(DOS_CALL_WRITE, 1, DOS_FAULT_SHORT);
    EXPECT_EQ(rec_alloc_number(&file), RF_SHORT_WRITE);
    dos_fault_clear();
    EXPECT_EQ(file.op_record, 3);
    EXPECT_EQ(file.next_record, 4);
    EXPECT_EQ(file.header_dirty, 1);

    fail_nth(DOS_CALL_SYNC, 1);
    EXPECT_EQ(rec_alloc_number(&file), RF_IO_ERROR);  // the end of the change could not flush
    dos_fault_clear();

    RecordFile closed{};
    EXPECT_EQ(rec_alloc_number(&closed), RF_NOT_OPEN);
}

}  // namespace
