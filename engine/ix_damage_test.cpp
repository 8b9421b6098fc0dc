// Damaged nodes give a damage status, never a crash, an overrun or an endless walk.
#include <functional>

#include "engine/ix_test_support.h"
#include "engine/search.h"

namespace {

using ix_test::long_key;

using Block = std::vector<uint8_t>;

// Each test builds a sound tree, breaks chosen bytes of a stored block or numbers of the handle,
// and then compares what the tree operations and the check report.
class IxDamage : public ix_test::TreeTest {
public:  // the damage table calls these through a reference
    // Thirty ascending long keys of index 2: leaves 0, 1, 3 and 4 under root block 2.
    void build() {
        create();
        for (int n = 0; n < 30; ++n) ASSERT_EQ(store(2, long_key(n), 1), 0);
        ASSERT_EQ(file.root_block, 2);
        // The tests name blocks by number, so this shape is asserted: if splits fell differently,
        // the damage would land in the wrong node.
        ASSERT_EQ(file.next_free_block, 5);
        ASSERT_EQ(search(2, long_key(12), 1), 0);
        ASSERT_EQ(file.cursor_block[2], 1);
    }
    // Rewrites the whole block with one 16-bit field changed, so that nothing else in it differs.
    void set16(int16_t n, int offset, int16_t value) {
        Block b = block(n);
        le_put16(b.data() + offset, value);
        put_block(n, b);
    }
};

// Pairs each kind of damage with three observers: a search down from the root, a step along the
// leaf chain, and the check. They can differ. A bad child pointer in the root stops the search but
// not the step, which goes from leaf to leaf; a bad sibling link stops the step but not the
// search.
TEST_F(IxDamage, EachDamagedNodeGivesItsStatus) {
    const struct {
        const char* what;
        std::function<void(IxDamage&)> damage;
        int16_t search_result;  // search for a key of leaf 1
        int16_t next_result;    // step from the last entry of leaf 0 into leaf 1
        const char* problem;    // what the check reports
    } cases[] = {
        {"count over 150", [](IxDamage& t) { t.set16(1, NODE_COUNT, 151); }, -30, -1,
         "block 1: entry count out of range"},
        {"entry past the area",
         [](IxDamage& t) {
             Block b = t.block(1);
             // Slot 8 is the ninth entry, key 17, the last of leaf 1; its new length byte claims
             // more bytes than are left.
             b[static_cast<size_t>(entry_offset(b.data(), 8))] = 250;
             t.put_block(1, b);
         },
         -30, -1, "block 1 slot 8: entry runs past the entry area"},
        {"key of 150 characters",
         [](IxDamage& t) {
             Block b = t.block(1);
             // The leaf is rebuilt around a single entry whose count and free bytes agree with it,
             // so the key's length is the only thing wrong.
             std::fill(b.begin() + NODE_ENTRIES, b.end(), 0);
             const int k = 150;
             b[NODE_ENTRIES] = static_cast<uint8_t>(k + ENTRY_FIXED);
             b[NODE_ENTRIES + 1] = 2;
             std::fill(b.begin() + NODE_ENTRIES + 2, b.begin() + NODE_ENTRIES + 2 + k, 'x');
             // From the entry's start: length, index, 150 key characters, the zero at 152, the
             // record number at 153 to 156, and the piece byte at 157.
             b[NODE_ENTRIES + 2 + k + 5] = LAST_PIECE;
             le_put16(b.data() + NODE_COUNT, 1);
             // The extra 1 is the length byte, which the length itself leaves out.
             le_put16(b.data() + NODE_FREE, static_cast<int16_t>(NODE_SPACE - (k + ENTRY_FIXED + 1)));
             t.put_block(1, b);
         },
         -30, -1, "block 1 slot 0: key text too long"},
        {"leaf at the wrong level", [](IxDamage& t) { t.set16(1, NODE_LEVEL, 1); }, -30, -1,
         "block 1: level does not fit its depth"},
        {"free bytes off by one",
         [](IxDamage& t) {
             Block b = t.block(1);
             le_put16(b.data() + NODE_FREE, static_cast<int16_t>(node_free(b.data()) + 1));
             t.put_block(1, b);
         },
         -30, -1, "block 1: free bytes do not match the entries"},
        {"child past next_free_block",
         [](IxDamage& t) {
             Block b = t.block(2);
             const EntryView sep = entry_view(b.data() + NODE_ENTRIES);
             // The child follows the piece byte, at 8 plus the key length. Block 40 is past
             // next_free_block, which is 5.
             le_put16(b.data() + NODE_ENTRIES + 8 + sep.key_length, 40);
             t.put_block(2, b);
         },
         -30, 0, "block 2 slot 0: child outside the file"},
        {"left link names another leaf", [](IxDamage& t) { t.set16(1, NODE_LEFT, 3); }, 0, -1,
         "block 1: left link does not name the node before it, block 0"},
        {"right link to the root", [](IxDamage& t) { t.set16(0, NODE_RIGHT, 2); }, 0, -1,
         "block 0: right link does not name the node after it, block 1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The damage stays in the file, so each case starts from a new one.
        TearDown();
        SetUp();
        build();
        // Parks cursor 7 on key 8, the last entry of leaf 0, while the tree is still sound. The
        // later search uses cursor 2 and leaves this one in place.
        ASSERT_EQ(search(2, long_key(8), 1, 0, 7), 0);
        c.damage(*this);

        EXPECT_EQ(search(2, long_key(12), 1), c.search_result);
        EXPECT_EQ(step(7, ix_next), c.next_result);
        TreeCheck result{};
        EXPECT_EQ(check(&result), RF_TREE_DAMAGED);
        EXPECT_STREQ(result.problem, c.problem);
    }
}

// Here the cursor already stands inside the leaf when it is damaged, so steps that would stay
// within the leaf must fail as well. The statuses differ by operation: removal at the cursor gives
// RF_IO_ERROR, while removal by key, store and search by key give RF_TREE_DAMAGED.
TEST_F(IxDamage, OperationsOnADamagedLeafReportDamage) {
    build();
    ASSERT_EQ(search(2, long_key(12), 1, 0, 7), 0);
    set16(1, NODE_COUNT, 151);

    EXPECT_EQ(step(7, ix_next), -1);
    EXPECT_EQ(file.detail_status, RF_TREE_DAMAGED);
    EXPECT_EQ(step(7, ix_prev), -1);
    EXPECT_EQ(step(7, ix_current), -1);
    // ix_remove_current is called directly, so the cursor it works on has to be chosen by hand.
    file.op_index = 7;
    EXPECT_EQ(ix_remove_current(&file), RF_IO_ERROR);
    EXPECT_EQ(remove(2, long_key(12), 1), RF_TREE_DAMAGED);
    // The same key under record 2 is a new entry that belongs in the damaged leaf.
    EXPECT_EQ(store(2, long_key(12) + "", 2), RF_TREE_DAMAGED);
    EXPECT_EQ(rec_search(&file, 2, long_key(12).c_str(), 1, nullptr, 0), RF_TREE_DAMAGED);
}

// A group that runs over into a second leaf is removed as far as the sound leaf goes, and the call
// still reports failure.
TEST_F(IxDamage, GroupRemovalStopsAtADamagedNextLeaf) {
    create();
    for (int n = 0; n < 10; ++n) ASSERT_EQ(store(2, long_key(n), 1), 0);
    // Six pieces of 247 bytes are more than one block holds, so the group has to continue in the
    // next leaf.
    ASSERT_EQ(store(RF_DATA_INDEX, "", 9, ix_test::pattern(247 * 6, 5)), 0);
    ASSERT_EQ(search(RF_DATA_INDEX, "", 9), 0);
    const int16_t first = file.cursor_block[RF_DATA_INDEX];
    const int16_t slot = file.cursor_slot[RF_DATA_INDEX];
    const int16_t next = node_right(block(first).data());
    ASSERT_NE(next, NO_BLOCK);
    set16(next, NODE_COUNT, 151);

    EXPECT_EQ(remove(RF_DATA_INDEX, "", 9), RF_IO_ERROR);
    EXPECT_EQ(file.cursor_block[RF_DATA_INDEX], first);
    // If the first piece was at slot s, entries 0 to s - 1 remain: the count equals s and the
    // cursor rests on s - 1.
    EXPECT_EQ(file.cursor_slot[RF_DATA_INDEX], slot - 1);
    EXPECT_EQ(node_count(block(first).data()), slot) << "the pieces in the sound leaf are gone";
}

// Empty leaves have no entries whose order could give the cycle away, so a walk through them has
// to end by other means.
TEST_F(IxDamage, SiblingCycleOfEmptyLeavesEndsTheWalk) {
    build();
    for (int n = 18; n < 30; ++n) ASSERT_EQ(remove(2, long_key(n), 1), 0);  // leaves 3 and 4 empty
    set16(4, NODE_RIGHT, 3);
    set16(3, NODE_LEFT, 4);

    EXPECT_EQ(search(2, long_key(20), 1), -1);  // lands in leaf 3 and walks the cycle
    EXPECT_EQ(file.detail_status, RF_TREE_DAMAGED);
    // Key 17 is the last entry of leaf 1, so the next step enters the same cycle from outside.
    ASSERT_EQ(search(2, long_key(17), 1), 0);
    EXPECT_EQ(step(2, ix_next), -1);
    TreeCheck result{};
    EXPECT_EQ(check(&result), RF_TREE_DAMAGED);
    // The check goes down through child pointers, so the cycle does not hold it. It reaches leaf 3
    // after leaf 1 and finds the left link naming 4.
    EXPECT_STREQ(result.problem, "block 3: left link does not name the node before it, block 1");
}

TEST_F(IxDamage, SiblingCycleOfFullLeavesEndsTheSteps) {
    build();  // keys 18..23 in leaf 3, 24..29 in leaf 4
    set16(4, NODE_RIGHT, 3);
    set16(3, NODE_LEFT, 4);
    // Each hop links back as a sound chain does; only the order of the entries shows the cycle.
    const struct {
        const char* what;
        int start;
        int16_t (*op)(RecordFile*);
        // Forward from 18 the walk delivers 19 to 29, then meets 18 again, which is out of order.
        // Backward from 29 it delivers 28 to 18, then meets 29 again.
        int steps;  // entries the walk delivers before its end
    } walks[] = {{"forward from leaf 3", 18, ix_next, 11}, {"backward from leaf 4", 29, ix_prev, 11}};
    for (const auto& w : walks) {
        SCOPED_TRACE(w.what);
        ASSERT_EQ(search(2, long_key(w.start), 1), 0);
        // The limit of 100 turns an endless walk into a failed comparison, since the cycle holds
        // only 12 keys.
        int delivered = 0;
        while (delivered < 100 && step(2, w.op) == 0) ++delivered;
        EXPECT_EQ(delivered, w.steps);
        EXPECT_EQ(file.detail_status, RF_TREE_DAMAGED);
    }
}

// A step to another record passes over pieces whose number is not 0, and that search must be
// bounded in both directions.
TEST_F(IxDamage, StepOverMorePiecesThanAGroupCanHoldEnds) {
    create();
    for (int32_t r = 1; r <= 3; ++r) ASSERT_EQ(store(RF_DATA_INDEX, "", r, ix_test::pattern(MAX_DATA_LENGTH, r)), 0);
    ASSERT_EQ(store(RF_DATA_INDEX, "", 4, "x"), 0);
    // The first pieces of records 2 and 3 lose their number 0: 200 further pieces in a row lie
    // between the first pieces of records 1 and 4, more than the 127 a group can have.
    for (int32_t r : {2, 3}) {
        ASSERT_EQ(search(RF_DATA_INDEX, "", r), 0);
        const int16_t leaf = file.cursor_block[RF_DATA_INDEX];
        Block b = block(leaf);
        // With an empty key the piece byte is at offset 7 of the entry.
        b[static_cast<size_t>(entry_offset(b.data(), file.cursor_slot[RF_DATA_INDEX]) + 7)] = 1;
        put_block(leaf, b);
    }
    ASSERT_EQ(rf_step(&file, RF_DATA_INDEX, RF_FIRST), 0);
    ASSERT_EQ(file.current_record, 1);
    // RF_NOT_FOUND is also what an ordinary end of the index would give; detail_status is what
    // shows the damage.
    EXPECT_EQ(rf_step(&file, RF_DATA_INDEX, RF_NEXT), RF_NOT_FOUND);
    EXPECT_EQ(file.detail_status, RF_TREE_DAMAGED);
    ASSERT_EQ(rf_step(&file, RF_DATA_INDEX, RF_LAST), 0);
    ASSERT_EQ(file.current_record, 4);
    EXPECT_EQ(rf_step(&file, RF_DATA_INDEX, RF_PREV), RF_NOT_FOUND);
    EXPECT_EQ(file.detail_status, RF_TREE_DAMAGED);
}

// The pieces now read 0, 2, 2. Gathering keeps what came before the gap: the 247 bytes of piece 0
// and a terminating zero, with the cursor still on piece 0.
TEST_F(IxDamage, GatherStopsAtTheFirstBreakInThePieces) {
    create();
    const std::string data = ix_test::pattern(247 * 3, 1);
    ASSERT_EQ(store(RF_DATA_INDEX, "", 1, data), 0);
    Block b = block(0);
    const int second = entry_offset(b.data(), 1);
    b[static_cast<size_t>(second + 7)] = 2;  // piece 1 renumbered 2
    put_block(0, b);

    char buffer[1000] = {};
    EXPECT_EQ(rec_search(&file, RF_DATA_INDEX, "", 1, buffer, sizeof buffer), RF_PIECE_GAP);
    EXPECT_EQ(file.data_length, 247);
    EXPECT_EQ(std::string(buffer, 247), data.substr(0, 247));
    EXPECT_EQ(buffer[247], 0);
    EXPECT_EQ(file.cursor_piece[RF_DATA_INDEX], 0);
    TreeCheck result{};
    EXPECT_EQ(check(&result), RF_TREE_DAMAGED);
    EXPECT_STREQ(result.problem, "block 0 slot 1: piece group broken before this entry");
}

// Only the handle's numbers are changed, one step at a time, so that each case passes the earlier
// header tests and fails at the next one.
TEST_F(IxDamage, HeaderNumbersOutsideTheFileAreReported) {
    create();
    // Extent 9 needs 10 blocks with the header block, and the file has 4.
    file.block_extent = 9;
    TreeCheck result{};
    EXPECT_EQ(check(&result), RF_TREE_DAMAGED);
    EXPECT_STREQ(result.problem, "block_extent 9 is past the end of the file (3 blocks)");
    file.block_extent = 3;
    file.next_free_block = 4;
    EXPECT_EQ(check(&result), RF_TREE_DAMAGED);
    EXPECT_STREQ(result.problem, "next_free_block 4 is past block_extent 3");
    file.next_free_block = 1;
    // With next_free_block 1 only block 0 is in use, so 1 is the first root number out of range.
    file.root_block = 1;
    EXPECT_EQ(search(2, "x"), RF_TREE_DAMAGED);
    EXPECT_EQ(check(&result), RF_TREE_DAMAGED);
    EXPECT_STREQ(result.problem, "root_block 1 is at or past next_free_block 1");
    file.root_block = 0;
}

}  // namespace
