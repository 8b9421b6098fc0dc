// Brackets, key-lock letters and commit in exclusive access.
#include <gtest/gtest.h>

#include "engine/blk.h"
#include "engine/node.h"
#include "engine/op.h"
#include "engine/test_support.h"

using namespace test_support;

namespace {

// Checks the brackets, key locks and commit on a file that each test creates afresh, judging them
// by the number of operating-system calls they cause as much as by their return codes. The setup
// clears the call counts after the creation, so a total of zero shows that the code under test
// stayed in memory. Injected failures show how an error comes back.
class OpTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        create();
        dos_fault_clear();
    }
    int file_calls() {
        int n = 0;
        for (int c = 0; c < DOS_CALL_KINDS; ++c) n += dos_call_count(static_cast<DosCall>(c));
        return n;
    }
};

TEST_F(OpTest, OnlyTheOutermostChangeFlushes) {
    EXPECT_EQ(op_begin_read(&file), RF_OK);
    EXPECT_EQ(op_end_read(&file), RF_OK);
    EXPECT_EQ(file_calls(), 0);

    // A change that wrote nothing commits nothing.
    EXPECT_EQ(op_begin_change(&file), RF_OK);
    EXPECT_EQ(op_end_change(&file), RF_OK);
    EXPECT_EQ(file_calls(), 0);

    // One that did is committed with one sync (the journal's), at the outermost end only.
    uint8_t block[BLOCK_SIZE] = {};
    EXPECT_EQ(op_begin_change(&file), RF_OK);
    EXPECT_EQ(op_begin_change(&file), RF_OK);
    EXPECT_EQ(file.write_depth, 2);
    EXPECT_EQ(blk_write(&file, block, 1), RF_OK);
    EXPECT_EQ(op_end_change(&file), RF_OK);
    EXPECT_EQ(file_calls(), 0);
    EXPECT_EQ(op_end_change(&file), RF_OK);
    EXPECT_EQ(dos_call_count(DOS_CALL_SYNC_DATA), 1);

    fail_nth(DOS_CALL_SYNC_DATA, 1);
    op_begin_change(&file);
    EXPECT_EQ(blk_write(&file, block, 1), RF_OK);
    EXPECT_EQ(op_end_change(&file), RF_IO_ERROR);
    EXPECT_EQ(file.write_depth, 0);

    file.write_policy = 0;  // while creating nothing is flushed
    dos_fault_clear();
    op_begin_change(&file);
    EXPECT_EQ(op_end_change(&file), RF_OK);
    EXPECT_EQ(file_calls(), 0);
    file.write_policy = 3;
}

TEST_F(OpTest, KeyLocksAreLettersOnPositionedEntries) {
    const int16_t i = 4;
    EXPECT_EQ(key_lock_test(&file, i), RF_NO_CURRENT);  // never positioned
    file.cursor_index[i] = i;  // positioned on an entry of index 4
    EXPECT_EQ(key_lock_test(&file, i), RF_NOT_LOCKED);
    EXPECT_EQ(key_lock(&file, i), RF_OK);
    EXPECT_EQ(key_lock_test(&file, i), RF_LOCKED_BY_SELF);
    EXPECT_EQ(key_release(&file, i), RF_OK);
    EXPECT_EQ(file.lock_state[i], 'U');
    // Releasing a lock that is already free succeeds, as key_release unlocks only a held one.
    EXPECT_EQ(key_release(&file, i), RF_OK);
    EXPECT_EQ(key_lock(&file, i), RF_OK);
    EXPECT_EQ(key_unlock(&file, i), RF_OK);
    EXPECT_EQ(key_lock_test(&file, i), RF_NOT_LOCKED);
    file.cursor_index[i] = i + 1;  // ran off the end
    EXPECT_EQ(key_lock_test(&file, i), RF_NO_CURRENT);
    file.cursor_index[i] = i;
    file.cursor_deleted[i] = 1;
    EXPECT_EQ(key_lock_test(&file, i), RF_NO_CURRENT);
    EXPECT_EQ(file_calls(), 0);

    // 0 and 21 lie just outside the valid 1..20. The status is reset each round so that the code
    // found in it comes from this round's call.
    for (int16_t bad : {0, 21, -1}) {
        file.status = 0;
        EXPECT_EQ(key_lock(&file, bad), RF_BAD_ARGUMENT) << bad;
        EXPECT_EQ(file.status, RF_BAD_ARGUMENT) << bad;
        EXPECT_EQ(key_lock_test(&file, bad), RF_BAD_ARGUMENT) << bad;
    }
    EXPECT_EQ(key_lock(&file, 20), RF_OK);
    EXPECT_EQ(key_lock(&file, 1), RF_OK);

    // A zeroed handle lacks the validity letters, so the open check refuses it before the index is
    // looked at.
    RecordFile closed{};
    EXPECT_EQ(key_lock(&closed, 1), RF_NOT_OPEN);
    EXPECT_EQ(key_unlock(&closed, 1), RF_NOT_OPEN);
    EXPECT_EQ(key_release(&closed, 1), RF_NOT_OPEN);
    EXPECT_EQ(key_lock_test(&closed, 1), RF_NOT_OPEN);
}

TEST_F(OpTest, CloseReleasesKeyLocks) {
    key_lock(&file, 3);
    key_lock(&file, 20);
    // The handle outlives the close here, so its lock letters can still be read.
    ASSERT_EQ(rf_close(&file), RF_OK);
    EXPECT_EQ(file.lock_state[3], 'U');
    EXPECT_EQ(file.lock_state[20], 'U');
}

}  // namespace
