// rf_set_cache_blocks: a bound chosen to keep memory low holds, and gives no views of the file.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

#include "engine/context.h"
#include "engine/rf_cache.h"
#include "engine/test_support.h"

namespace {

using test_support::EngineTest;

// The cache bound belongs to the process, not to a file handle, so a test that lowers it must put
// it back or later tests would run with the small cache.
class RfCache : public EngineTest {
protected:
    void TearDown() override {
        EngineTest::TearDown();
        // Comes after the base teardown because setting the pool up afresh forgets every cached
        // block.
        cache_set_buffers(CACHE_BUFFERS);
    }
};

TEST_F(RfCache, ABoundChosenHoldsGivesNoViewsAndIsRefusedWhileAFileIsCached) {
    char code[8] = {};
    char text[200] = {};
    FieldDesc fields[] = {{'S', 'S', 'D', static_cast<int16_t>(sizeof code), 1, code},
                          {'S', 'N', 'N', static_cast<int16_t>(sizeof text), 0, text},
                          {'E', 'N', 'N', 0, 0, nullptr}};
    EXPECT_EQ(rf_set_cache_blocks(10), CACHE_MIN_BUFFERS);
    EXPECT_EQ(rf_set_cache_blocks(1000), 1000);
    create();
    ASSERT_EQ(rf_begin_batch(&file), RF_OK);
    for (int i = 0; i < 3000; ++i) {  // about 900 blocks, each read back below
        // 7919 and 3000 share no factor, so all 3000 codes differ and arrive out of key order: i =
        // 1 gives 01919, i = 2 gives 00838.
        std::snprintf(code, sizeof code, "%05d", (i * 7919) % 3000);
        std::snprintf(text, sizeof text, "%0180d", i);
        ASSERT_EQ(rf_add(&file, fields), RF_OK);
    }
    ASSERT_EQ(rf_end_batch(&file), RF_OK);
    EXPECT_EQ(rf_set_cache_blocks(2000), RF_BAD_ARGUMENT);  // its blocks are in the cache
    ASSERT_EQ(rf_close(&file), RF_OK);
    // With the minimum of 64 this is 256 blocks, far fewer than the file's 900 or so, so each walk
    // below must give blocks up and read them again.
    EXPECT_EQ(rf_set_cache_blocks(CACHE_MIN_BUFFERS * 4), CACHE_MIN_BUFFERS * 4);

    ASSERT_EQ(reopen(), RF_OK);
    int read = 0;
    for (int round = 0; round < 3; ++round)
        for (int16_t s = rf_step(&file, 1, RF_FIRST); s == RF_OK; s = rf_step(&file, 1, RF_NEXT)) {
            ASSERT_EQ(rf_read(&file, fields), RF_OK);
            ++read;
        }
    EXPECT_EQ(read, 3 * 3000);
    EXPECT_FALSE(dos_read_viewed(file.file_handle));
    EXPECT_LE(cache_allocated(), CACHE_MIN_BUFFERS * 4);
}

}  // namespace
