// Searching and stepping: the order of entries, the results of a search, the ends of the tree,
// empty leaves, and gathering a group's data.
#include <algorithm>
#include <vector>

#include "engine/ix_test_support.h"
#include "engine/search.h"
#include "engine/context.h"
#include "engine/ix_tree.h"

namespace {

using ix_test::PrintTo;
using ix_test::Seen;
using ix_test::long_key;

class IxSearch : public ix_test::TreeTest {
protected:
};

TEST_F(IxSearch, FreshFileFindsNothingAndChecksOk) {
    create();
    EXPECT_EQ(search(3, "anything"), -1);
    // No entry exists at or after the key, so the cursor is parked just past its index: 3 becomes
    // 4.
    EXPECT_EQ(file.cursor_index[3], 4);
    EXPECT_EQ(file.status, -1);
    EXPECT_EQ(file.found_key[0], 0);
    EXPECT_EQ(check_text(), "ok: 1 blocks, 0 entries, 0 records");
}

// Entries are stored out of order on purpose. Bytes compare unsigned, so 'S' (0x53) comes before
// 's' (0x73) and 0xE9 comes last; read as signed, 0xE9 would be negative and sort first. "Smith"
// precedes "Smithe" whatever their record numbers, and the index outranks the text, so index 4's
// "a" follows all of index 2.
TEST_F(IxSearch, KeysOrderAsUnsignedBytesThenRecordNumbers) {
    create();
    ASSERT_EQ(store(2, "Smith", 5), 0);
    ASSERT_EQ(store(2, "smith", 2), 0);
    ASSERT_EQ(store(2, "Smithe", 1), 0);
    ASSERT_EQ(store(2, "\xE9t\xE9", 9), 0);
    ASSERT_EQ(store(2, "Smith", 3), 0);
    ASSERT_EQ(store(4, "a", 1), 0);

    std::vector<std::string> order;
    for (const Seen& s : walk_forward()) order.push_back(s.key + "/" + std::to_string(s.record));
    EXPECT_EQ(order, (std::vector<std::string>{"Smith/3", "Smith/5", "Smithe/1", "smith/2", "\xE9t\xE9/9", "a/1"}));

    // Results: 0 is the exact entry, 1 the same text with a greater record number, 2 a greater
    // key, -1 nothing at or after the probe.
    const struct {
        int16_t index;
        const char* key;
        int32_t record;
        int16_t result;
        const char* lands_on;  // key/record, or "" for no entry
        int16_t cursor_index;
    } cases[] = {
        {2, "Smith", 0, 1, "Smith/3", 2},   // same text, greater record number
        {2, "Smit", 0, 2, "Smith/3", 2},    // a prefix sorts before the longer text
        {2, "Smith", 5, 0, "Smith/5", 2},
        {2, "Smith", 4, 1, "Smith/5", 2},
        {2, "Smith", 6, 2, "Smithe/1", 2},
        {3, "zzz", 0, 2, "a/1", 4},         // past the end of index 3: the first entry of index 4
        {4, "b", 0, -1, "", 5},             // past every entry
    };
    for (const auto& c : cases) {
        EXPECT_EQ(search(c.index, c.key, c.record), c.result) << c.key << "/" << c.record;
        EXPECT_EQ(file.status, c.result);
        // For index 3 the value 4 means "landed in index 4" here but "past the end" in the empty
        // file above; only the result tells the two apart.
        EXPECT_EQ(file.cursor_index[c.index], c.cursor_index) << c.key;
        const std::string at = c.result >= 0 ? found().key + "/" + std::to_string(file.op_record) : "";
        EXPECT_EQ(at, c.lands_on) << c.key << "/" << c.record;
        if (c.result >= 0) {
            // The text is kept under the index that was searched, even when the entry found
            // belongs to a later one: after "zzz" in index 3, slot 3 holds "a".
            EXPECT_STREQ(file.cursor_key_text[c.index], found().key.c_str());
        }
    }
}

TEST_F(IxSearch, StepsOffBothEndsAndBack) {
    create();
    // With equal text, the record number alone orders the three entries.
    for (int r = 1; r <= 3; ++r) ASSERT_EQ(store(2, "k", r), 0);

    ASSERT_EQ(search(2, "k", 3), 0);
    EXPECT_EQ(step(2, ix_next), -1);
    EXPECT_EQ(file.cursor_index[2], 3);
    EXPECT_EQ(file.op_record, 0);
    // A second step past the end must not move the cursor further, or the single step back below
    // would not reach record 3.
    EXPECT_EQ(step(2, ix_next), -1);
    ASSERT_EQ(step(2, ix_prev), 0);
    EXPECT_EQ(file.op_record, 3);
    EXPECT_EQ(file.cursor_index[2], 2);

    ASSERT_EQ(search(2, "k", 1), 0);
    EXPECT_EQ(step(2, ix_prev), -1);
    // Off the front the cursor is parked one index lower, the mirror of the 3 seen past the end.
    EXPECT_EQ(file.cursor_index[2], 1);
    // Stepping forward from there yields record 1 itself, not the entry after it.
    ASSERT_EQ(step(2, ix_next), 0);
    EXPECT_EQ(file.op_record, 1);
    ASSERT_EQ(step(2, ix_current), 0);
    EXPECT_EQ(file.op_record, 1);
}

TEST_F(IxSearch, RunOfEmptyLeavesIsCrossedBothWays) {
    create();
    constexpr int n = 60;
    for (int i = 0; i < n; ++i) ASSERT_EQ(store(2, long_key(i), 1), 0);
    std::vector<int16_t> leaf_of(n);
    // Leaves are looked up only after all the stores, because a split moves a leaf's upper entries
    // to a new block and would make earlier answers stale.
    for (int i = 0; i < n; ++i) {
        ASSERT_EQ(search(2, long_key(i), 1), 0);
        leaf_of[i] = file.cursor_block[2];
    }
    const int16_t first = leaf_of.front(), last = leaf_of.back();
    int distinct = 1;
    // A leaf's keys are consecutive, so counting changes between neighbours counts leaves. Five or
    // more leave at least three in the middle to empty.
    for (int i = 1; i < n; ++i) distinct += leaf_of[i] != leaf_of[i - 1];
    ASSERT_GE(distinct, 5);

    std::vector<Seen> kept;
    for (int i = 0; i < n; ++i) {
        if (leaf_of[i] == first || leaf_of[i] == last) continue;
        ASSERT_EQ(remove(2, long_key(i), 1), 0);
    }
    // If the first leaf held 6 keys and the last 4, these would be 5 and 56: the search for key 6
    // then lands on 56, a step back gives 5, and the walk sees 5 + 1 + 60 - 56 = 10 entries.
    const int last_of_first = static_cast<int>(std::count(leaf_of.begin(), leaf_of.end(), first)) - 1;
    const int first_of_last = n - static_cast<int>(std::count(leaf_of.begin(), leaf_of.end(), last));

    // A search that ends in an empty leaf goes on to the next entry.
    EXPECT_EQ(search(2, long_key(last_of_first + 1), 1), 2);
    EXPECT_EQ(found().key, long_key(first_of_last));
    ASSERT_EQ(step(2, ix_prev), 0);
    EXPECT_EQ(found().key, long_key(last_of_first));
    ASSERT_EQ(step(2, ix_next), 0);
    EXPECT_EQ(found().key, long_key(first_of_last));

    std::vector<Seen> forward = walk_forward();
    std::vector<Seen> backward = walk_backward();
    std::reverse(backward.begin(), backward.end());
    // Both walks must agree, which exercises the left and right links across the emptied leaves.
    EXPECT_EQ(ix_test::first_difference(backward, forward), "");
    EXPECT_EQ(forward.size(), static_cast<size_t>(last_of_first + 1 + n - first_of_last));
    EXPECT_EQ(check_text().substr(0, 3), "ok:") << check_text();
}

TEST_F(IxSearch, GatherDeliversWhatFitsAndStaysOnTheFirstPiece) {
    create();
    const std::string data = ix_test::pattern(1000, 3);
    // An entry's length is a single byte, so 1000 bytes need several pieces. Record 8 follows
    // directly, so gathering has to stop at the end of the group.
    ASSERT_EQ(store(RF_DATA_INDEX, "", 7, data), 0);
    ASSERT_EQ(store(RF_DATA_INDEX, "", 8, "next"), 0);

    char buffer[1000] = {};
    ASSERT_EQ(rec_search(&file, RF_DATA_INDEX, "", 7, buffer, 300), 0);
    // The full length is reported even when the buffer is too small; op_data_size holds what was
    // delivered.
    EXPECT_EQ(file.data_length, 1000);
    EXPECT_EQ(file.op_data_size, 300);
    EXPECT_EQ(std::string(buffer, 300), data.substr(0, 300));
    // The byte after the 300 allowed is still zero, so nothing was written beyond the given size.
    EXPECT_EQ(buffer[300], 0);
    EXPECT_EQ(file.cursor_piece[RF_DATA_INDEX], 0);

    ASSERT_EQ(rec_search(&file, RF_DATA_INDEX, "", 7, buffer, sizeof buffer), 0);
    EXPECT_EQ(std::string(buffer, sizeof buffer), data);
    EXPECT_EQ(file.op_data_size, 1000);
    // The cursor stayed on the first piece: the next step is the second piece.
    file.op_index = RF_DATA_INDEX;
    ASSERT_EQ(ix_next(&file), 0);
    EXPECT_EQ(file.op_piece, 1);

    ASSERT_EQ(rec_search(&file, RF_DATA_INDEX, "", 8, buffer, sizeof buffer), 0);
    EXPECT_EQ(std::string(buffer, 4), "next");
    EXPECT_EQ(file.data_length, 4);
    EXPECT_STREQ(file.op_key, "");  // past the index byte
}

// Whether a search would take the last descent's path, against the paths the descents themselves
// take: for every probe (each stored key with the record numbers either side of its own, so that
// the keys equal to separators are among them) after a descent for each of a spread of others.
TEST_F(IxSearch, SameDescentAgreesWithTheDescentsOwnPaths) {
    create();
    // Record numbers are ten apart, so the probes at one below and one above never equal a stored
    // entry.
    for (int n = 0; n < 300; ++n) ASSERT_EQ(store(1, long_key(n), 10 * n), 0);
    ASSERT_GE(file.tree_height, 3);

    struct Path {
        std::vector<int16_t> blocks, slots;
        int16_t leaf;
        bool operator==(const Path&) const = default;
    };
    std::vector<std::vector<uint8_t>> keys;
    std::vector<int32_t> records;
    std::vector<Path> paths;
    for (int n = 0; n < 300; ++n)
        for (int d = -1; d <= 1; ++d) {
            // The tree compares prefixed keys: index byte, text, then the closing zero added
            // below.
            const std::string text = "\x01" + long_key(n);
            keys.emplace_back(text.begin(), text.end());
            keys.back().push_back(0);
            records.push_back(10 * n + d);
            IxPosition where{};
            ASSERT_EQ(ix_descend(&file, keys.back().data(), static_cast<int>(keys.back().size()), records.back(),
                                 0, &where), 0);
            ASSERT_EQ(engine().descent_hopped, 0);
            Path p{{}, {}, engine().descent_leaf};
            // Level 0 is the leaf, held separately in descent_leaf. The path is copied because the
            // next descent overwrites it.
            for (int level = 1; level < file.tree_height; ++level) {
                p.blocks.push_back(engine().descent_path[level]);
                p.slots.push_back(engine().descent_slot[level]);
            }
            paths.push_back(p);
        }
    int same = 0;
    // 37 is not a multiple of 3, so the 25 starting points rotate through the record offsets -1, 0
    // and +1.
    for (size_t from = 0; from < keys.size(); from += 37) {
        IxPosition where{};
        ASSERT_EQ(ix_descend(&file, keys[from].data(), static_cast<int>(keys[from].size()), records[from], 0, &where), 0);
        for (size_t probe = 0; probe < keys.size(); ++probe) {
            const bool expected = paths[probe] == paths[from];
            // Each of the 25 starting points matches itself, so a total above 30 needs matches
            // between different probes.
            same += expected;
            EXPECT_EQ(ix_same_descent(&file, keys[probe].data(), static_cast<int>(keys[probe].size()), records[probe]),
                      expected)
                << "descent for " << from << ", probe " << probe;
        }
    }
    EXPECT_GT(same, 30);  // the probes include leaf-mates, not only strangers
}

}  // namespace
