// The block cache: addressing, the recency order and its victim, write policies, write-back.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "engine/context.h"
#include "engine/op.h"
#include "engine/test_support.h"
#include "platform/dos/dos.h"

using namespace test_support;

namespace {

class CacheTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        apply_at_commit();  // blocks are looked at on the disk
        cache_set_buffers(CACHE_MIN_BUFFERS);
        create();
    }
    void TearDown() override {
        EngineTest::TearDown();
        cache_set_buffers(CACHE_BUFFERS);
    }
    static constexpr int N = CACHE_MIN_BUFFERS;  // the pool's size in these tests
    // A block whose every byte says which block it is.
    static std::vector<uint8_t> pattern(int block) { return std::vector<uint8_t>(BLOCK_SIZE, static_cast<uint8_t>(0x30 + block % 64)); }
    // Writes blocks first..last to the file in committed changes of a few blocks each, then empties
    // the cache.
    void write_blocks(RecordFile* f, int first, int last) {
        for (int from = first; from <= last; from += 16) {
            ASSERT_EQ(op_begin_change(f), RF_OK);
            for (int b = from; b <= last && b < from + 16; ++b)
                ASSERT_EQ(blk_write(f, pattern(b).data(), static_cast<int16_t>(b)), RF_OK);
            ASSERT_EQ(op_end_change(f), RF_OK);
        }
        cache_setup();
    }
    // Whether the cache holds the file's block, without touching the recency order.
    bool cached(int16_t block) {
        for (int i = 0; i < cache_allocated(); ++i) {
            const CacheBuffer& b = *cache_buffer(i);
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
    std::vector<uint8_t> block_on_disk(int block) {
        const auto bytes = file_bytes(name);
        if (bytes.size() < static_cast<size_t>(block + 2) * 1024) return {};
        return std::vector<uint8_t>(bytes.begin() + (block + 1) * 1024, bytes.begin() + (block + 2) * 1024);
    }
};

TEST_F(CacheTest, BlockNLiesOneBlockPastTheHeader) {
    write_blocks(&file, 5, 5);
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

TEST_F(CacheTest, OneBlockMoreThanThePoolEvictsTheFirst) {
    write_blocks(&file, 0, N);
    for (int b = 0; b <= N; ++b) EXPECT_TRUE(read_misses(&file, b));
    EXPECT_FALSE(read_misses(&file, 1));
    EXPECT_TRUE(read_misses(&file, 0));
}

TEST_F(CacheTest, PoolGrowsWithTheBlocksReadUpToItsBoundThenEvicts) {
    const int bound = 2 * CACHE_CHUNK_BUFFERS;
    cache_set_buffers(bound);
    write_blocks(&file, 0, bound);  // every change is in place: nothing waits in the pool
    cache_set_buffers(bound);
    EXPECT_EQ(cache_allocated(), CACHE_CHUNK_BUFFERS);  // one chunk to start with
    for (int b = 0; b < bound; ++b) EXPECT_TRUE(read_misses(&file, b));
    EXPECT_EQ(cache_allocated(), bound);
    for (int b = 0; b < bound; ++b) EXPECT_FALSE(read_misses(&file, b)) << b;  // nothing was pushed out
    EXPECT_TRUE(read_misses(&file, bound));  // past the bound: the least recent goes
    EXPECT_EQ(cache_allocated(), bound);
    EXPECT_TRUE(read_misses(&file, 0));
}

// Blocks that come from a view of the file cost a memory copy to read again, so the default bound
// stops the pool at CACHE_VIEWED_BUFFERS for them; a bound chosen stands.
TEST_F(CacheTest, APoolReadingFromAViewStopsAtItsViewedBoundUnlessABoundWasChosen) {
    const int blocks = CACHE_VIEWED_BUFFERS + CACHE_CHUNK_BUFFERS;
    for (int b = 0; b < blocks; ++b)
        ASSERT_EQ(blk_write_direct(file.file_handle, static_cast<int16_t>(b), pattern(b).data()), RF_OK);
    for (const bool chosen : {false, true}) {
        cache_set_buffers(chosen ? blocks : CACHE_BUFFERS);
        dos_view_allow(file.file_handle);  // as an opener with the default bound does
        for (int round = 0; round < 2; ++round)
            for (int b = 0; b < blocks; ++b) read_misses(&file, b);
        EXPECT_TRUE(dos_read_viewed(file.file_handle));
        EXPECT_EQ(cache_allocated(), chosen ? blocks : CACHE_VIEWED_BUFFERS) << chosen;
    }
}

// A pass hands each block over once, in order, the cached bytes where they are newer than the
// file's, in a few large reads, and leaves the cache as it was.
TEST_F(CacheTest, APassSeesEveryBlockOnceInLargeReadsAndCachesNothing) {
    write_blocks(&file, 0, 39);
    EXPECT_TRUE(read_misses(&file, 5));
    ASSERT_EQ(op_begin_change(&file), RF_OK);
    ASSERT_EQ(blk_write(&file, pattern(60).data(), 7), RF_OK);  // held: newer than the file
    ASSERT_EQ(blk_write(&file, pattern(45).data(), 45), RF_OK);  // held: not in the file yet
    struct Seen {
        std::vector<int> blocks;
        std::vector<std::vector<uint8_t>> bytes;
    } seen;
    const int before = dos_call_count(DOS_CALL_READ);
    const BlockVisit note = [](void* context, int16_t block, const uint8_t* data, int16_t, int16_t*) {
        auto& s = *static_cast<Seen*>(context);
        s.blocks.push_back(block);
        s.bytes.emplace_back(data, data + BLOCK_SIZE);
    };
    EXPECT_EQ(cache_pass(&file, 0, 60, note, &seen), RF_OK);  // past the end of the file too
    EXPECT_LE(dos_call_count(DOS_CALL_READ) - before, 2);
    ASSERT_EQ(seen.blocks.size(), 41u);
    for (int b = 0; b < 40; ++b) {
        EXPECT_EQ(seen.blocks[static_cast<size_t>(b)], b);
        EXPECT_EQ(seen.bytes[static_cast<size_t>(b)], pattern(b == 7 ? 60 : b)) << b;
    }
    EXPECT_EQ(seen.blocks[40], 45);
    EXPECT_EQ(seen.bytes[40], pattern(45));
    for (int b = 0; b < 40; ++b) EXPECT_EQ(cached(static_cast<int16_t>(b)), b == 5 || b == 7) << b;
    ASSERT_EQ(op_end_change(&file), RF_OK);
}

TEST_F(CacheTest, HitBecomesTheMostRecent) {
    write_blocks(&file, 0, 2 * N - 1);
    for (int b = 0; b <= N - 1; ++b) read_misses(&file, b);
    EXPECT_FALSE(read_misses(&file, 0));
    for (int b = N; b <= 2 * N - 2; ++b) EXPECT_TRUE(read_misses(&file, b));
    EXPECT_TRUE(cached(0));  // N - 1 misses after its use
    EXPECT_TRUE(read_misses(&file, 2 * N - 1));
    EXPECT_FALSE(cached(0));  // the next one took it
}

TEST_F(CacheTest, ForgottenBuffersAreTakenFirst) {
    RecordFile other{};
    const std::string other_name = test_file(".other.db");
    ASSERT_EQ(rf_create(&other, other_name.c_str(), work, sizeof work), RF_OK);
    write_blocks(&file, 0, N - 5);
    write_blocks(&other, 0, 4);
    for (int b = 0; b <= N - 6; ++b) read_misses(&file, b);
    for (int b = 0; b <= 4; ++b) read_misses(&other, b);
    cache_forget(other.file_handle);
    EXPECT_TRUE(read_misses(&file, N - 5));
    for (int16_t b = 0; b <= N - 5; ++b) EXPECT_TRUE(cached(b)) << b;  // a freed buffer was taken
    EXPECT_TRUE(read_misses(&other, 0));  // forgotten blocks come from the file again
    EXPECT_EQ(rf_close(&other), RF_OK);
    std::remove(other_name.c_str());
}

TEST_F(CacheTest, FailedReadLeavesNoStaleBuffer) {
    write_blocks(&file, 0, N);
    for (int b = 0; b <= N - 1; ++b) read_misses(&file, b);
    // The least recent buffer holds block 0; a read of block N into it comes back half done.
    fail_nth(DOS_CALL_READ, 1, DOS_FAULT_SHORT);
    uint8_t buf[BLOCK_SIZE];
    EXPECT_EQ(blk_read(&file, static_cast<int16_t>(N), buf), RF_SHORT_READ);
    dos_fault_clear();
    EXPECT_TRUE(read_misses(&file, 0));  // and the right bytes, checked by read_misses
    EXPECT_TRUE(read_misses(&file, N));
}

TEST_F(CacheTest, DeferredBlocksWaitForTheFlush) {
    file.write_policy = 0;
    file.header_dirty = 0;
    const auto before = file_bytes(name);
    for (int b = 0; b <= 2; ++b) ASSERT_EQ(blk_write(&file, pattern(b).data(), static_cast<int16_t>(b)), RF_OK);
    EXPECT_EQ(file.header_dirty, 1);
    EXPECT_EQ(file_bytes(name), before);
    EXPECT_FALSE(read_misses(&file, 1));

    // The first failing write-back stops the walk; what is left stays dirty for the next one.
    fail_nth(DOS_CALL_WRITE, 2);
    EXPECT_EQ(cache_write_back(&file), RF_IO_ERROR);
    dos_fault_clear();
    EXPECT_EQ(cache_write_back(&file), RF_OK);
    EXPECT_EQ(dos_call_count(DOS_CALL_WRITE), 2);
    EXPECT_EQ(dos_call_count(DOS_CALL_SYNC_DATA), 0);  // writing back never syncs
    for (int b = 0; b <= 2; ++b) EXPECT_EQ(block_on_disk(b), pattern(b)) << b;
    EXPECT_EQ(cache_write_back(&file), RF_OK);
    EXPECT_EQ(dos_call_count(DOS_CALL_WRITE), 2);  // now all clean
    file.write_policy = 3;
}

TEST_F(CacheTest, ReleaseReportsAFailingSync) {
    fail_nth(DOS_CALL_SYNC_DATA, 1);
    EXPECT_EQ(cache_release(&file), RF_IO_ERROR);
}

TEST_F(CacheTest, DirtyVictimThatCannotBeWrittenKeepsItsBlock) {
    write_blocks(&file, 0, N);
    file.write_policy = 0;
    for (int b = 0; b <= N - 1; ++b) ASSERT_EQ(blk_write(&file, pattern(b + 1).data(), static_cast<int16_t>(b)), RF_OK);
    fail_nth(DOS_CALL_WRITE, 1);
    uint8_t buf[BLOCK_SIZE];
    EXPECT_EQ(blk_read(&file, static_cast<int16_t>(N), buf), RF_IO_ERROR);
    EXPECT_EQ(dos_call_count(DOS_CALL_READ), 0);
    fail_nth(DOS_CALL_WRITE, 1, DOS_FAULT_SHORT);
    EXPECT_EQ(blk_write(&file, pattern(7).data(), static_cast<int16_t>(N)), RF_SHORT_WRITE);
    dos_fault_clear();
    EXPECT_EQ(cache_release(&file), RF_OK);
    for (int b = 0; b <= N - 1; ++b) EXPECT_EQ(block_on_disk(b), pattern(b + 1)) << b;
    EXPECT_EQ(block_on_disk(N), pattern(N));  // never stored
    file.write_policy = 3;
}

// A change's blocks stay in the pool until it commits: the file keeps its old bytes, the change
// reads its own, and a change given up leaves the old bytes to the next read.
TEST_F(CacheTest, HeldBlocksReachTheFileOnlyAtTheCommit) {
    write_blocks(&file, 1, 2);
    EXPECT_TRUE(read_misses(&file, 1));
    ASSERT_EQ(op_begin_change(&file), RF_OK);
    ASSERT_EQ(blk_write(&file, pattern(7).data(), 1), RF_OK);
    ASSERT_EQ(blk_write(&file, pattern(8).data(), 1), RF_OK);
    EXPECT_EQ(file.held_count, 1);
    EXPECT_EQ(block_on_disk(1), pattern(1));
    uint8_t buf[BLOCK_SIZE];
    ASSERT_EQ(blk_read(&file, 1, buf), RF_OK);
    EXPECT_EQ(std::vector<uint8_t>(buf, buf + BLOCK_SIZE), pattern(8));
    op_abort_change(&file);
    EXPECT_EQ(file.held_count, 0);
    EXPECT_TRUE(read_misses(&file, 1));  // from the disk, with its old bytes

    // A change that would hold more blocks than the pool has is refused at the block too many.
    ASSERT_EQ(op_begin_change(&file), RF_OK);
    for (int b = 0; b < N; ++b) ASSERT_EQ(blk_write(&file, pattern(9).data(), static_cast<int16_t>(b)), RF_OK);
    EXPECT_EQ(blk_write(&file, pattern(9).data(), static_cast<int16_t>(N)), RF_IO_ERROR);
    op_abort_change(&file);
    EXPECT_EQ(block_on_disk(2), pattern(2));
    EXPECT_TRUE(read_misses(&file, 2));
}

}  // namespace
