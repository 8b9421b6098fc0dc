// Storing: pieces, limits, the store modes, splits and root growth, cursors across splits, and
// taking back a store that could not extend the file.
#include "engine/ix_test_support.h"
#include "engine/search.h"

namespace {

using ix_test::PrintTo;
using ix_test::Seen;
using ix_test::long_key;

// Stores entries through the different modes and checks the result in three places: the raw
// blocks, the walk over the tree and the cursors. The first tests cover cutting into pieces,
// limits and modes. The later ones fill leaves with long keys until they split, then compare the
// split point, the sibling links and the separator with the limits the engine uses. The last two
// make a write or an extension of the file fail, and expect the entries and cursors from before
// the store. Most finish with the tree check, which looks at the structure as a whole.
class IxStore : public ix_test::TreeTest {
protected:
    // Sizes (with length byte) of the entries of a raw node.
    static std::vector<int> entry_sizes(const std::vector<uint8_t>& node) {
        std::vector<int> sizes;
        int off = NODE_ENTRIES;
        for (int s = 0; s < node_count(node.data()); ++s) {
            // The length byte does not count itself, so both the size and the step to the next
            // entry add one.
            sizes.push_back(node[off] + 1);
            off += node[off] + 1;
        }
        return sizes;
    }
    std::string gathered(int16_t index, const std::string& key, int32_t record) {
        static char buffer[MAX_DATA_LENGTH];
        const int16_t r = rec_search(&file, index, key.c_str(), record, buffer, sizeof buffer);
        // A failed search gives a text such as <-1>, so the comparison in the test fails and shows
        // the status.
        if (r != 0) return "<" + std::to_string(r) + ">";
        return std::string(buffer, static_cast<size_t>(file.data_length));
    }
};

TEST_F(IxStore, RecordOf323BytesIsTwoPieces) {
    create();
    const std::string data = ix_test::pattern(323, 1);
    ASSERT_EQ(store(RF_DATA_INDEX, "", 1, data), 0);
    const std::vector<Seen> want = {{RF_DATA_INDEX, "", 1, 0x00, data.substr(0, 247)},
                                    {RF_DATA_INDEX, "", 1, 0x81, data.substr(247)}};
    EXPECT_EQ(ix_test::first_difference(walk_forward(), want), "");
    // The first entry is 1 + 2 + 5 + 247 = 255 bytes, the second 1 + 2 + 5 + 76 = 84: length byte,
    // prefixed key, record number and piece byte, then data.
    EXPECT_EQ(entry_sizes(block(0)), (std::vector<int>{255, 84}));
    EXPECT_EQ(file.cursor_piece[RF_DATA_INDEX], 0);
    EXPECT_EQ(file.cursor_slot[RF_DATA_INDEX], 0);
    EXPECT_EQ(gathered(RF_DATA_INDEX, "", 1), data);
}

TEST_F(IxStore, LimitsAreCheckedBeforeTheTreeIsTouched) {
    create();
    const struct {
        int16_t index;
        size_t key_length;
        size_t data_length;
        int16_t mode;
        int16_t result;
    } cases[] = {
        {2, 99, 0, IX_INSERT_UNLESS_PRESENT, 0},
        {2, 100, 0, IX_INSERT_UNLESS_PRESENT, -2},
        {RF_DATA_INDEX, 0, MAX_DATA_LENGTH, IX_INSERT_UNLESS_PRESENT, 0},
        {RF_DATA_INDEX, 0, MAX_DATA_LENGTH + 1, IX_INSERT_UNLESS_PRESENT, -2},
        {5, 99, MAX_DATA_LENGTH, IX_INSERT, 0},  // the smallest pieces: 111 of them
        {0, 1, 0, IX_INSERT, -2},
        {21, 1, 0, IX_INSERT, -2},
        {2, 1, 0, 2, -2},
    };
    int32_t record = 1;
    for (const auto& c : cases) {
        // A refused store must leave the file identical byte for byte, so its content is taken
        // before each case.
        const std::vector<uint8_t> before = test_support::file_bytes(name);
        const std::string key(c.key_length, 'q');
        const std::string data = ix_test::pattern(c.data_length, record);
        EXPECT_EQ(store(c.index, key, record, data, c.mode), c.result) << c.key_length << "/" << c.data_length;
        EXPECT_EQ(file.status, c.result);
        if (c.result == 0) {
            EXPECT_EQ(gathered(c.index, key, record), data);
            // Both stores of MAX_DATA_LENGTH end far beyond piece number 8, so this covers the
            // return to piece 0 by search; the store of 323 bytes above covers the return by
            // stepping.
            EXPECT_EQ(file.cursor_piece[c.index] & PIECE_NUMBER_MASK, 0) << "cursor back on the first piece";
        } else {
            EXPECT_EQ(test_support::file_bytes(name), before);
        }
        ++record;
    }
    EXPECT_EQ(check_text().substr(0, 3), "ok:") << check_text();
}

TEST_F(IxStore, ModesDecideOnAnEntryOfTheSameKeyAndRecord) {
    create();
    ASSERT_EQ(store(2, "Dune", 1, "old"), 0);
    const std::vector<uint8_t> before = test_support::file_bytes(name);
    // Both refusals return -1 for opposite reasons: the first finds the entry already there, the
    // second finds nothing to replace.
    EXPECT_EQ(store(2, "Dune", 1, "other", IX_INSERT_UNLESS_PRESENT), -1);
    EXPECT_EQ(store(2, "Dune", 2, "absent", IX_REPLACE), -1);
    EXPECT_EQ(test_support::file_bytes(name), before);

    const std::string big = ix_test::pattern(900, 2);
    ASSERT_EQ(store(2, "Dune", 1, big, IX_REPLACE), 0);
    EXPECT_EQ(gathered(2, "Dune", 1), big);
    ASSERT_EQ(store(2, "Dune", 1, "small", IX_REPLACE), 0);
    EXPECT_EQ(gathered(2, "Dune", 1), "small");
    // With the key Dune a piece holds 243 bytes, so the 900 bytes took four entries. A count of
    // one shows that the whole group went, not just its first piece.
    EXPECT_EQ(walk_forward().size(), 1u);

    // IX_INSERT does not look for an equal entry, so two identical ones stand side by side and the
    // total becomes 3.
    ASSERT_EQ(store(3, "twice", 4, "", IX_INSERT), 0);
    ASSERT_EQ(store(3, "twice", 4, "", IX_INSERT), 0);
    EXPECT_EQ(walk_forward().size(), 3u);
    EXPECT_EQ(check_text().substr(0, 3), "ok:") << check_text();
}

TEST_F(IxStore, InsertUniqueLooksAtTheKeyTextOnly) {
    create();
    key_text = "Dune";
    file.op_index = 1;
    file.op_key = key_text.data();
    file.op_record = 1;
    file.op_data_size = 0;
    ASSERT_EQ(ix_insert_unique(&file), 0);
    file.op_record = 2;
    // A different record number does not help: the text alone decides. The refused call must also
    // leave op_key and op_record as the caller set them.
    EXPECT_EQ(ix_insert_unique(&file), -1);
    EXPECT_EQ(file.status, -1);
    EXPECT_EQ(file.op_key, key_text.data());
    EXPECT_EQ(file.op_record, 2);
    key_text = "dune";
    // Assigning to the string may move its buffer, so the pointer is taken again.
    file.op_key = key_text.data();
    EXPECT_EQ(ix_insert_unique(&file), 0);
    EXPECT_EQ(walk_forward().size(), 2u);
}

TEST_F(IxStore, ReplaceAndUpdateCurrentRewriteTheData) {
    create();
    ASSERT_EQ(store(RF_DATA_INDEX, "", 5, ix_test::pattern(600, 1)), 0);
    ASSERT_EQ(store(RF_DATA_INDEX, "", 6, "six"), 0);

    data_bytes = ix_test::pattern(400, 9);
    key_text.clear();
    file.op_index = RF_DATA_INDEX;
    file.op_key = key_text.data();
    file.op_record = 5;
    file.op_data = data_bytes.data();
    file.op_data_size = static_cast<int16_t>(data_bytes.size());
    // The old 600 bytes took three pieces and the new 400 take two, so a piece left behind would
    // show up in the gathered data.
    ASSERT_EQ(ix_replace(&file), 0);
    EXPECT_EQ(gathered(RF_DATA_INDEX, "", 5), data_bytes);

    // ix_update_current takes the key and record number from the cursor, so this search alone
    // decides that record 6 is rewritten.
    ASSERT_EQ(search(RF_DATA_INDEX, "", 6), 0);
    std::string fresh = "six, longer now";
    file.op_data = fresh.data();
    file.op_data_size = static_cast<int16_t>(fresh.size());
    ASSERT_EQ(ix_update_current(&file), 0);
    EXPECT_EQ(gathered(RF_DATA_INDEX, "", 6), fresh);
    EXPECT_EQ(gathered(RF_DATA_INDEX, "", 5), data_bytes);

    file.op_index = 7;  // never positioned
    EXPECT_EQ(ix_update_current(&file), -1);
}

TEST_F(IxStore, AscendingKeysSplitTheRootLeafNearByte1000AndGrowTheTree) {
    create();
    int n = 0;
    while (file.tree_height == 1) ASSERT_EQ(store(2, long_key(n++), 1), 0);
    EXPECT_EQ(file.tree_height, 2);
    // The split takes its block for the new leaf before the tree grows, so the root comes after
    // it.
    EXPECT_EQ(file.root_block, 2);  // the new leaf took block 1
    EXPECT_EQ(file.next_free_block, 3);

    const std::vector<uint8_t> old_leaf = block(0), new_leaf = block(1), root = block(2);
    const int kept = NODE_SPACE - node_free(old_leaf.data());
    // Entries stay while they end below the limit: the kept bytes are under it, and the first
    // entry moved would have reached it. Entries here are 107 bytes, so a limit of about 1000
    // keeps nine, 963 bytes, as a tenth would end at 1070.
    EXPECT_LT(kept, RIGHTMOST_SPLIT_LIMIT);
    EXPECT_GE(kept + entry_sizes(new_leaf).front(), RIGHTMOST_SPLIT_LIMIT);
    EXPECT_EQ(node_count(old_leaf.data()) + node_count(new_leaf.data()), n);
    EXPECT_EQ(node_right(old_leaf.data()), 1);
    EXPECT_EQ(node_left(new_leaf.data()), 0);
    EXPECT_EQ(node_right(new_leaf.data()), NO_BLOCK);

    EXPECT_EQ(node_level(root.data()), 1);
    EXPECT_EQ(node_count(root.data()), 1);
    EXPECT_EQ(node_first_child(root.data()), 0);
    const EntryView sep = entry_view(root.data() + NODE_ENTRIES);
    EXPECT_EQ(entry_child(sep), 1);
    EXPECT_EQ(sep.length, MAX_KEY_TEXT + SEPARATOR_EXTRA);
    // The separator repeats the key of the last entry kept, not of the first one moved: what sorts
    // after it is found through child 1.
    const EntryView last_kept = entry_view(old_leaf.data() + entry_offset(old_leaf.data(), node_count(old_leaf.data()) - 1));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(sep.at + 2)),
              std::string(reinterpret_cast<const char*>(last_kept.at + 2)));

    // The header on disk says the same.
    ASSERT_EQ(rf_close(&file), 0);
    const std::vector<uint8_t> bytes = test_support::file_bytes(name);
    EXPECT_EQ(le_get16(bytes.data() + 1), 2);   // root_block
    EXPECT_EQ(le_get16(bytes.data() + 10), 2);  // tree_height
    ASSERT_EQ(rf_open(&file, name.c_str(), work, sizeof work), 0);
    EXPECT_EQ(check_text(), "ok: 3 blocks, " + std::to_string(n) + " entries, 0 records");
}

TEST_F(IxStore, LeafWithRightSiblingSplitsNear520AndCursorsFollowTheirEntries) {
    create();
    int n = 0;
    while (file.tree_height == 1) ASSERT_EQ(store(2, long_key(10 * n++), 1), 0);
    const int in_old = node_count(block(0).data());
    // Cursors of other indexes on the last two entries of the old leaf, and one on the new leaf.
    ASSERT_EQ(search(2, long_key(10 * (in_old - 1)), 1, 0, 7), 0);
    ASSERT_EQ(search(2, long_key(10 * (in_old - 2)), 1, 0, 8), 0);
    ASSERT_EQ(search(2, long_key(10 * in_old), 1, 0, 9), 0);
    EXPECT_EQ(file.cursor_block[9], 1);

    // The stored keys are multiples of 10, so key 1 falls between the first two entries of the old
    // leaf. That leaf now has a right neighbour, so the lower limit applies: at about 520, four
    // entries of 107 bytes stay.
    ASSERT_EQ(store(2, long_key(1), 1), 0);  // into the old leaf, which overflows
    const std::vector<uint8_t> old_leaf = block(0);
    const int16_t fresh = node_right(old_leaf.data());
    ASSERT_EQ(fresh, 3);
    const std::vector<uint8_t> new_leaf = block(fresh);
    const int kept = NODE_SPACE - node_free(old_leaf.data());
    EXPECT_LT(kept, LEAF_SPLIT_LIMIT);
    EXPECT_GE(kept + entry_sizes(new_leaf).front(), LEAF_SPLIT_LIMIT);
    EXPECT_EQ(node_right(new_leaf.data()), 1);
    EXPECT_EQ(node_left(new_leaf.data()), 0);
    // The link back from the old right neighbour is a third leaf to update; without it a backward
    // walk would skip the new leaf.
    EXPECT_EQ(node_left(block(1).data()), fresh);
    EXPECT_EQ(node_count(block(2).data()), 2);  // the root holds both separators

    for (int16_t c : {int16_t{7}, int16_t{8}, int16_t{9}}) {
        const std::string want = long_key(10 * (c == 7 ? in_old - 1 : c == 8 ? in_old - 2 : in_old));
        ASSERT_EQ(step(c, ix_current), 0) << c;
        EXPECT_EQ(found().key, want) << "cursor " << c;
    }
    // Cursor 7 stood on the last entry of the old leaf, which moved, so its block had to change
    // along with its slot.
    EXPECT_EQ(file.cursor_block[7], fresh);
    EXPECT_EQ(check_text().substr(0, 3), "ok:") << check_text();
}

TEST_F(IxStore, SplitWhoseLeafWriteFailsLeavesCursorsOnTheirEntries) {
    // After the extension, a split writes the header (block handed out), the new leaf, the old leaf.
    const struct {
        const char* what;
        int failing_write;
    } cases[] = {{"new leaf", 2}, {"old leaf", 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        create();
        int n = 0;
        while (file.tree_height == 1) ASSERT_EQ(store(2, long_key(10 * n++), 1), 0);
        const int in_old = node_count(block(0).data());
        ASSERT_EQ(search(2, long_key(10 * (in_old - 1)), 1, 0, 7), 0);  // would move to the new leaf
        ASSERT_EQ(search(2, long_key(10 * (in_old - 2)), 1, 0, 8), 0);
        const std::vector<Seen> before = walk_forward();
        // Extending the file beforehand keeps the writes of the extension out of the count, so
        // that failing_write meets the intended leaf.
        ASSERT_EQ(blk_reserve(&file), 0);

        test_support::fail_nth(DOS_CALL_WRITE, c.failing_write);
        EXPECT_EQ(store(2, long_key(1), 1), RF_IO_ERROR);
        dos_fault_clear();
        // In both cases the old leaf on disk still has its former content. A new leaf already
        // written is reachable from nothing, so the walk does not meet it.
        EXPECT_EQ(ix_test::first_difference(walk_forward(), before), "");  // the disk's tree, unchanged
        for (int16_t cursor : {int16_t{7}, int16_t{8}}) {
            ASSERT_EQ(step(cursor, ix_current), 0) << cursor;
            EXPECT_EQ(found().key, long_key(10 * (cursor == 7 ? in_old - 1 : in_old - 2))) << cursor;
            // The split had already moved cursor 7 to the new block in memory; block 0 shows that
            // the snapshot was put back.
            EXPECT_EQ(file.cursor_block[cursor], 0) << cursor;
        }
        ASSERT_EQ(step(7, ix_next), 0);
        EXPECT_EQ(found().key, long_key(10 * in_old));
    }
}

// A full disk at the commit of a store that splits: nothing of the store stays.
TEST_F(IxStore, StoreThatCannotExtendTheFileTakesItsPiecesBack) {
    create();
    int n = 0;
    while (file.tree_height == 1) ASSERT_EQ(store(2, long_key(n++), 1), 0);
    // Fill the rightmost leaf so that a record's first piece fits and its second does not.
    ASSERT_EQ(store(RF_DATA_INDEX, "", 1, ix_test::pattern(247, 1)), 0);
    // With one key of 107 bytes moved to this leaf, the two records bring it to 617. The first
    // piece of the next record adds 255, making 872, and its second piece of 208 would reach 1080,
    // which forces a split.
    ASSERT_EQ(store(RF_DATA_INDEX, "", 2, ix_test::pattern(247, 2)), 0);
    ASSERT_EQ(search(RF_DATA_INDEX, "", 2, 0, 6), 0);
    const std::vector<Seen> before = walk_forward();
    const int16_t extent = file.block_extent;

    DosFaultPlan plan;
    // With no disk space the split cannot reserve its block. The first piece is in the tree by
    // then, and ix_store has to remove it again.
    plan.disk_space = 0;
    dos_fault_plan(plan);
    EXPECT_EQ(store(RF_DATA_INDEX, "", 3, ix_test::pattern(447, 3)), RF_DISK_FULL);
    dos_fault_clear();
    EXPECT_EQ(ix_test::first_difference(walk_forward(), before), "");
    EXPECT_EQ(file.tree_height, 2);
    EXPECT_EQ(file.block_extent, extent);
    // The cursor on record 2 must survive both the insertion and the removal of the piece next to
    // it.
    ASSERT_EQ(step(6, ix_current), 0);
    EXPECT_EQ(file.op_record, 2);
    EXPECT_EQ(check_text().substr(0, 3), "ok:") << check_text();

    // The same store succeeds once there is room, so the failed attempt left nothing in its way.
    ASSERT_EQ(store(RF_DATA_INDEX, "", 3, ix_test::pattern(447, 3)), 0);
    EXPECT_EQ(gathered(RF_DATA_INDEX, "", 3), ix_test::pattern(447, 3));
}

}  // namespace
