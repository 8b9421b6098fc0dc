// Removing: whole groups across leaves, the cursor left before the removed group, empty leaves,
// and a tree emptied entirely.
#include "engine/ix_test_support.h"
#include "engine/search.h"

namespace {

using ix_test::PrintTo;
using ix_test::Seen;
using ix_test::long_key;

class IxRemove : public ix_test::TreeTest {
protected:
    // Ascending long keys of index 2 until the root has split `splits` times or more.
    int fill(int entries) {
        for (int n = 0; n < entries; ++n) EXPECT_EQ(store(2, long_key(n), 1), 0);
        return entries;
    }
    int16_t leaf_of(const std::string& key, int32_t record = 1) {
        EXPECT_EQ(search(2, key, record), 0);
        return file.cursor_block[2];
    }
};

TEST_F(IxRemove, OnlyEntryOfALeafLeavesAnEmptyLeafInTheChain) {
    create();
    fill(10);  // nine in block 0, the tenth alone in block 1
    ASSERT_EQ(leaf_of(long_key(9)), 1);
    ASSERT_EQ(store(3, "after", 1), 0);
    ASSERT_EQ(remove(2, long_key(9), 1), 0);
    ASSERT_EQ(remove(3, "after", 1), 0);
    const std::vector<uint8_t> leaf = block(1);
    EXPECT_EQ(node_count(leaf.data()), 0);
    EXPECT_EQ(node_free(leaf.data()), NODE_SPACE);
    EXPECT_EQ(node_left(leaf.data()), 0);
    EXPECT_EQ(node_right(block(0).data()), 1);
    EXPECT_EQ(search(2, long_key(9), 1), -1);

    // The emptied leaf is filled again by the searches that end in it.
    ASSERT_EQ(store(2, long_key(9), 1), 0);
    EXPECT_EQ(file.cursor_block[2], 1);
    ASSERT_EQ(remove(2, long_key(9), 1), 0);
    const std::string between = long_key(8).substr(0, MAX_KEY_TEXT - 1) + "x";
    ASSERT_EQ(store(2, between, 1), 0);
    EXPECT_EQ(file.cursor_block[2], 1);
    EXPECT_EQ(search(2, long_key(8).substr(0, MAX_KEY_TEXT - 1) + "a", 1), 2);
    EXPECT_EQ(found().key, between);
    EXPECT_EQ(check_text().substr(0, 3), "ok:") << check_text();
}

TEST_F(IxRemove, GroupSpanningTwoLeavesGoesWholeAndTheCursorStaysBeforeIt) {
    apply_at_commit();
    create();
    fill(10);
    // A record of three pieces whose last lies in the next leaf: the first two fill block 1.
    ASSERT_EQ(store(RF_DATA_INDEX, "", 4, ix_test::pattern(400, 4)), 0);
    ASSERT_EQ(store(RF_DATA_INDEX, "", 9, ix_test::pattern(247 * 3, 5)), 0);
    ASSERT_EQ(store(RF_DATA_INDEX, "", 12, "end"), 0);
    ASSERT_EQ(search(RF_DATA_INDEX, "", 9), 0);
    const int16_t first_leaf = file.cursor_block[RF_DATA_INDEX];
    const int16_t first_slot = file.cursor_slot[RF_DATA_INDEX];
    ASSERT_EQ(search(RF_DATA_INDEX, "", 9, 0x82), 0);
    ASSERT_NE(file.cursor_block[RF_DATA_INDEX], first_leaf) << "the fixture must span two leaves";

    const int writes = dos_call_count(DOS_CALL_WRITE);
    key_text.clear();
    file.op_index = RF_DATA_INDEX;
    file.op_key = key_text.data();
    file.op_record = 9;
    ASSERT_EQ(ix_remove_key(&file), 0);
    // One write of the journal, then each leaf once in its place, then the header.
    EXPECT_EQ(dos_call_count(DOS_CALL_WRITE) - writes, 4) << "each leaf written once";
    EXPECT_EQ(file.cursor_block[RF_DATA_INDEX], first_leaf);
    EXPECT_EQ(file.cursor_slot[RF_DATA_INDEX], first_slot - 1);
    EXPECT_EQ(file.cursor_deleted[RF_DATA_INDEX], 1);
    for (const Seen& s : walk_forward()) EXPECT_NE(s.record, 9);

    // From the removed place, next gives the entry after the group and previous the one before.
    ASSERT_EQ(search(RF_DATA_INDEX, "", 4, 0, 5), 0);
    ASSERT_EQ(store(RF_DATA_INDEX, "", 9, ix_test::pattern(247 * 3, 5)), 0);
    ASSERT_EQ(search(RF_DATA_INDEX, "", 9), 0);
    file.op_index = RF_DATA_INDEX;
    ASSERT_EQ(ix_remove_current(&file), 0);
    EXPECT_EQ(ix_remove_current(&file), -1) << "already removed";
    ASSERT_EQ(step(RF_DATA_INDEX, ix_next), 0);
    EXPECT_EQ(file.op_record, 12);
    ASSERT_EQ(search(RF_DATA_INDEX, "", 9), 1);
    ASSERT_EQ(step(RF_DATA_INDEX, ix_prev), 0);
    EXPECT_EQ(file.op_record, 4);
    EXPECT_EQ(file.op_piece, 0x81);
    ASSERT_EQ(step(5, ix_current), 0);  // another index's cursor on record 4 kept its entry
    EXPECT_EQ(file.op_record, 4);
    EXPECT_EQ(file.op_piece, 0);
    EXPECT_EQ(check_text().substr(0, 3), "ok:") << check_text();
}

TEST_F(IxRemove, AbsentKeyGivesMinusOneAndWritesNothing) {
    create();
    fill(3);
    const int writes = dos_call_count(DOS_CALL_WRITE);
    EXPECT_EQ(remove(2, long_key(1), 2), -1);  // right text, other record
    EXPECT_EQ(remove(2, "nothing", 1), -1);
    EXPECT_EQ(remove(0, "x", 1), -2);
    EXPECT_EQ(dos_call_count(DOS_CALL_WRITE), writes);
    EXPECT_EQ(walk_forward().size(), 3u);
}

TEST_F(IxRemove, FirstEntryOfALeafLeavesTheCursorAtSlotMinusOne) {
    create();
    fill(12);
    ASSERT_EQ(leaf_of(long_key(9)), 1);
    ASSERT_EQ(remove(2, long_key(9), 1), 0);
    EXPECT_EQ(file.cursor_block[2], 1);
    EXPECT_EQ(file.cursor_slot[2], -1);
    EXPECT_EQ(file.cursor_deleted[2], 1);
    file.op_index = 2;
    EXPECT_EQ(ix_current(&file), -1);
    ASSERT_EQ(step(2, ix_prev), 0);
    EXPECT_EQ(found().key, long_key(8));

    ASSERT_EQ(remove(2, long_key(10), 1), 0);
    ASSERT_EQ(step(2, ix_next), 0);
    EXPECT_EQ(found().key, long_key(11));
}

TEST_F(IxRemove, TwoRecordsUnderOneKeyAreToldApartByTheRecordNumber) {
    create();
    ASSERT_EQ(store(2, "Smith", 3), 0);
    ASSERT_EQ(store(2, "Smith", 8), 0);
    ASSERT_EQ(remove(2, "Smith", 8), 0);
    EXPECT_EQ(search(2, "Smith", 0), 1);
    EXPECT_EQ(file.op_record, 3);
    EXPECT_EQ(walk_forward().size(), 1u);
}

TEST_F(IxRemove, EmptiedTreeKeepsItsShapeAndFindsNothing) {
    create();
    const int n = fill(120);
    for (int r = 1; r <= 20; ++r) ASSERT_EQ(store(RF_DATA_INDEX, "", r, ix_test::pattern(600, r)), 0);
    const int16_t height = file.tree_height, root = file.root_block, blocks = file.next_free_block;
    const size_t length = test_support::file_bytes(name).size();
    ASSERT_GE(height, 3);

    for (int i = 0; i < n; ++i) ASSERT_EQ(remove(2, long_key(i), 1), 0);
    for (int r = 1; r <= 20; ++r) ASSERT_EQ(remove(RF_DATA_INDEX, "", r), 0);
    EXPECT_EQ(file.tree_height, height);
    EXPECT_EQ(file.root_block, root);
    EXPECT_EQ(file.next_free_block, blocks);
    EXPECT_EQ(test_support::file_bytes(name).size(), length);
    for (int16_t index : {int16_t{1}, int16_t{2}, int16_t{RF_DATA_INDEX}, int16_t{RF_MAX_INDEX}})
        EXPECT_EQ(search(index, ""), -1) << index;
    EXPECT_TRUE(walk_forward().empty());
    EXPECT_TRUE(walk_backward().empty());
    EXPECT_EQ(check_text(), "ok: " + std::to_string(blocks) + " blocks, 0 entries, 0 records");
}

}  // namespace
