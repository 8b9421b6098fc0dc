// The block cache: addressing, the recency order and its victim, write policies, write-back.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "engine/context.h"
#include "engine/test_support.h"

using namespace test_support;

namespace {

class CacheTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        create();
    }
    // A block whose every byte says which block it is.
    static std::vector<uint8_t> pattern(int block) { return std::vector<uint8_t>(BLOCK_SIZE, static_cast<uint8_t>(0x30 + block)); }
    // Writes blocks first..last through to the file, then empties the cache.
    void write_blocks(RecordFile* f, int first, int last) {
        for (int b = first; b <= last; ++b) ASSERT_EQ(blk_write(f, pattern(b).data(), static_cast<int16_t>(b)), RF_OK);
        ASSERT_EQ(cache_release(f), RF_OK);
        cache_setup();
    }
    // Whether the cache holds the file's block, without touching the recency order.
    bool cached(int16_t block) {
        for (const CacheBuffer& b : engine().buffers) {
            if (b.owner == file.file_handle && b.block == block) return true;
        }
        return false;
    }
    // Reads a block and tells whether it came from the file (a miss).
    bool read_misses(RecordFile* f, int block) {
        const int before = dos_call_count(DOS_CALL_READ);
        uint8_t buf[BLOCK_SIZE];
        EXPECT_EQ(blk_read(f, static_cast<int16_t>(block), buf), RF_OK) << block;
        EXPECT_EQ(std::vector<uint8_t>(buf, buf + BLOCK_SIZE), pattern(block)) << block;
        return dos_call_count(DOS_CALL_READ) != before;
    }
};

TEST_F(CacheTest, BlockNLiesOneBlockPastTheHeader) {
    ASSERT_EQ(blk_write(&file, pattern(5).data(), 5), RF_OK);
    const auto bytes = file_bytes(name);
    ASSERT_EQ(bytes.size(), 7168u);
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 6144, bytes.end()), pattern(5));
    uint8_t buf[BLOCK_SIZE];
    ASSERT_EQ(blk_read(&file, 0, buf), RF_OK);
    EXPECT_EQ(std::vector<uint8_t>(buf, buf + BLOCK_SIZE), std::vector<uint8_t>(bytes.begin() + 1024, bytes.begin() + 2048));
}

TEST_F(CacheTest, NegativeBlockNeverReachesTheHeader) {
    const auto before = file_bytes(name);
    uint8_t buf[BLOCK_SIZE];
    EXPECT_EQ(blk_write(&file, pattern(1).data(), -1), RF_SHORT_WRITE);
    EXPECT_EQ(blk_read(&file, -1, buf), RF_SEEK_ERROR);
    EXPECT_EQ(blk_read(&file, -2, buf), RF_SEEK_ERROR);
    EXPECT_EQ(file_bytes(name), before);
}

TEST_F(CacheTest, ReadPastTheEndIsShortAndFillsNothing) {
    uint8_t buf[BLOCK_SIZE];
    std::memset(buf, 0xCC, sizeof buf);
    EXPECT_EQ(blk_read(&file, 3, buf), RF_SHORT_READ);
    EXPECT_EQ(engine().io_status, RF_SHORT_READ);
    EXPECT_EQ(blk_read(&file, 200, buf), RF_SHORT_READ);
    EXPECT_EQ(std::vector<uint8_t>(buf, buf + BLOCK_SIZE), std::vector<uint8_t>(BLOCK_SIZE, 0xCC));
}

TEST_F(CacheTest, EleventhBlockEvictsTheFirst) {
    write_blocks(&file, 0, 10);
    for (int b = 0; b <= 10; ++b) EXPECT_TRUE(read_misses(&file, b));
    EXPECT_FALSE(read_misses(&file, 1));
    EXPECT_TRUE(read_misses(&file, 0));
}

TEST_F(CacheTest, HitBecomesTheMostRecent) {
    write_blocks(&file, 0, 19);
    for (int b = 0; b <= 9; ++b) read_misses(&file, b);
    EXPECT_FALSE(read_misses(&file, 0));
    for (int b = 10; b <= 18; ++b) EXPECT_TRUE(read_misses(&file, b));
    EXPECT_TRUE(cached(0));  // nine misses after its use
    EXPECT_TRUE(read_misses(&file, 19));
    EXPECT_FALSE(cached(0));  // the tenth took it
}

TEST_F(CacheTest, ForgottenBuffersAreNotPreferredOverTheTail) {
    RecordFile other{};
    const std::string other_name = test_file(".other.db");
    ASSERT_EQ(rf_create(&other, other_name.c_str(), work, sizeof work), RF_OK);
    write_blocks(&file, 0, 5);
    write_blocks(&other, 0, 4);
    for (int b = 0; b <= 4; ++b) read_misses(&file, b);
    for (int b = 0; b <= 4; ++b) read_misses(&other, b);
    cache_forget(other.file_handle);
    EXPECT_TRUE(read_misses(&file, 5));
    EXPECT_FALSE(cached(0));  // the tail was taken, not one of the five free buffers
    for (int16_t b = 1; b <= 5; ++b) EXPECT_TRUE(cached(b)) << b;
    EXPECT_TRUE(read_misses(&other, 0));  // forgotten blocks come from the file again
    EXPECT_EQ(rf_close(&other), RF_OK);
    std::remove(other_name.c_str());
}

TEST_F(CacheTest, FailedReadLeavesNoStaleBuffer) {
    write_blocks(&file, 0, 10);
    for (int b = 0; b <= 9; ++b) read_misses(&file, b);
    // The tail holds block 0; a read of block 10 into it comes back half done.
    fail_nth(DOS_CALL_READ, 1, DOS_FAULT_SHORT);
    uint8_t buf[BLOCK_SIZE];
    EXPECT_EQ(blk_read(&file, 10, buf), RF_SHORT_READ);
    dos_fault_clear();
    EXPECT_TRUE(read_misses(&file, 0));  // and the right bytes, checked by read_misses
    EXPECT_TRUE(read_misses(&file, 10));
}

TEST_F(CacheTest, DeferredBlocksWaitForTheFlush) {
    file.write_policy = 0;
    file.header_dirty = 0;
    const auto before = file_bytes(name);
    for (int b = 0; b <= 2; ++b) ASSERT_EQ(blk_write(&file, pattern(b).data(), static_cast<int16_t>(b)), RF_OK);
    EXPECT_EQ(file.header_dirty, 1);
    EXPECT_EQ(file_bytes(name), before);
    EXPECT_FALSE(read_misses(&file, 1));

    // The first failing write-back stops the walk; what is left stays dirty for the next flush.
    fail_nth(DOS_CALL_WRITE, 2);
    EXPECT_EQ(cache_flush(&file), RF_IO_ERROR);
    dos_fault_clear();
    EXPECT_EQ(cache_flush(&file), RF_OK);
    EXPECT_EQ(dos_call_count(DOS_CALL_WRITE), 2);
    EXPECT_EQ(dos_call_count(DOS_CALL_SYNC), 0);  // no flush of the system's buffers under policy 0
    const auto bytes = file_bytes(name);
    for (int b = 0; b <= 2; ++b) {
        EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + (b + 1) * 1024, bytes.begin() + (b + 2) * 1024), pattern(b)) << b;
    }
    EXPECT_EQ(cache_flush(&file), RF_OK);
    EXPECT_EQ(dos_call_count(DOS_CALL_WRITE), 2);  // now all clean
}

TEST_F(CacheTest, FlushAndReleaseReportAFailingSync) {
    fail_nth(DOS_CALL_SYNC, 1);
    EXPECT_EQ(cache_flush(&file), RF_IO_ERROR);
    fail_nth(DOS_CALL_SYNC, 1);
    EXPECT_EQ(cache_release(&file), RF_IO_ERROR);
}

TEST_F(CacheTest, DirtyVictimThatCannotBeWrittenKeepsItsBlock) {
    write_blocks(&file, 0, 10);
    file.write_policy = 0;
    for (int b = 0; b <= 9; ++b) ASSERT_EQ(blk_write(&file, pattern(b + 1).data(), static_cast<int16_t>(b)), RF_OK);
    fail_nth(DOS_CALL_WRITE, 1);
    uint8_t buf[BLOCK_SIZE];
    EXPECT_EQ(blk_read(&file, 10, buf), RF_IO_ERROR);
    EXPECT_EQ(dos_call_count(DOS_CALL_READ), 0);
    fail_nth(DOS_CALL_WRITE, 1, DOS_FAULT_SHORT);
    EXPECT_EQ(blk_write(&file, pattern(7).data(), 10), RF_SHORT_WRITE);
    dos_fault_clear();
    EXPECT_EQ(cache_release(&file), RF_OK);
    const auto bytes = file_bytes(name);
    for (int b = 0; b <= 9; ++b) {
        EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + (b + 1) * 1024, bytes.begin() + (b + 2) * 1024), pattern(b + 1)) << b;
    }
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 11 * 1024, bytes.end()), pattern(10));  // never stored
}

TEST_F(CacheTest, FailedWriteThroughLeavesTheDiskBytesToTheNextRead) {
    write_blocks(&file, 1, 2);
    EXPECT_TRUE(read_misses(&file, 1));  // block 1 now cached, as the disk holds it
    fail_nth(DOS_CALL_WRITE, 1);
    EXPECT_EQ(blk_write(&file, pattern(7).data(), 1), RF_IO_ERROR);
    DosFaultPlan plan;
    plan.disk_space = 100;
    dos_fault_plan(plan);
    EXPECT_EQ(blk_write(&file, pattern(8).data(), 2), RF_SHORT_WRITE);
    dos_fault_clear();
    EXPECT_TRUE(read_misses(&file, 1));  // from the disk, with its old bytes
    // The short write stored its first 100 bytes; the read shows exactly what the disk holds.
    std::vector<uint8_t> on_disk = pattern(2);
    std::fill(on_disk.begin(), on_disk.begin() + 100, static_cast<uint8_t>(0x38));
    uint8_t buf[BLOCK_SIZE];
    const int reads = dos_call_count(DOS_CALL_READ);
    ASSERT_EQ(blk_read(&file, 2, buf), RF_OK);
    EXPECT_EQ(dos_call_count(DOS_CALL_READ), reads + 1);
    EXPECT_EQ(std::vector<uint8_t>(buf, buf + BLOCK_SIZE), on_disk);
    EXPECT_EQ(cache_release(&file), RF_OK);
    EXPECT_EQ(dos_call_count(DOS_CALL_WRITE), 0);  // nothing dirty was left behind
}

}  // namespace
