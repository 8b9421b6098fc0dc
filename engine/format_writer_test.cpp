// Another program that follows the file format (engine/format_writer.h) and this engine on one
// catalogue: each reads what the other wrote, our journal is never replayed over its changes, and
// our counts and positions stay right after its sessions, interrupted ones included.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/format_writer.h"
#include "engine/ix_check.h"
#include "engine/journal_fixture.h"
#include "engine/pos_file.h"

namespace {

using test_support::FormatWriter;
using test_support::file_bytes;

std::string code_of(int n) { return "c" + std::to_string(100000 + n); }
std::string note_of(int n) { return "a note long enough to fill leaves quickly, number " + std::to_string(n); }

class WithOtherWriter : public test_support::JournalTest {
protected:
    void TearDown() override {
        JournalTest::TearDown();
        pos_file_delete(name.c_str());
    }
    int16_t add_ours(int n) { return add(code_of(n), note_of(n)); }
    std::vector<std::string> codes() {
        std::vector<std::string> out;
        for (int16_t r = rf_step(&file, 1, RF_FIRST); r == RF_OK; r = rf_step(&file, 1, RF_NEXT)) out.push_back(file.op_key);
        return out;
    }
    // Every record of index 1 by count and position is the one stepping finds; the tree is sound.
    void expect_counts_and_positions(const std::vector<std::string>& expected) {
        std::vector<std::string> sorted = expected;
        std::sort(sorted.begin(), sorted.end());
        EXPECT_EQ(codes(), sorted);
        int32_t count = -1;
        ASSERT_EQ(rf_count(&file, 1, &count), RF_OK);
        for (size_t k = 0; k < sorted.size(); ++k) {
            ASSERT_EQ(rf_position(&file, 1, static_cast<int32_t>(k)), RF_OK) << k;
            ASSERT_EQ(std::string(file.op_key), sorted[k]) << k;
        }
        EXPECT_EQ(rf_position(&file, 1, static_cast<int32_t>(sorted.size())), RF_NOT_FOUND);
        ASSERT_EQ(rf_count(&file, 1, &count), RF_OK);
        EXPECT_EQ(count, static_cast<int32_t>(sorted.size()));
        TreeCheck check{};
        EXPECT_EQ(ix_check(&file, -1, &check), RF_OK) << check.problem;
    }
};

// Its catalogue opens and counts right in ours, and ours stays readable by it.
TEST_F(WithOtherWriter, EachReadsWhatTheOtherWrote) {
    ASSERT_EQ(rf_close(&file), RF_OK);
    std::remove(name.c_str());
    ASSERT_TRUE(FormatWriter::create(name));
    FormatWriter other;
    ASSERT_TRUE(other.open(name));
    std::vector<std::string> all;
    for (int n = 0; n < 300; ++n) {
        ASSERT_TRUE(other.add(code_of((n * 37) % 300), note_of(n)));
        all.push_back(code_of((n * 37) % 300));
    }
    ASSERT_TRUE(other.close());
    ASSERT_EQ(reopen(), RF_OK);
    ASSERT_GE(file.tree_height, 2);
    expect_counts_and_positions(all);
    for (int n = 300; n < 400; ++n) {
        ASSERT_EQ(add_ours(n), RF_OK);
        all.push_back(code_of(n));
    }
    ASSERT_EQ(rf_close(&file), RF_OK);

    ASSERT_TRUE(other.open(name));
    for (int n = 0; n < 400; n += 7) EXPECT_GE(other.find(1, code_of(n)), 1) << n;
    EXPECT_EQ(other.find(1, code_of(400)), -1);
    ASSERT_TRUE(other.close());
}

// After its session (closed, or stopped before its header) our counts and positions are the
// tree's: a position file or stored counts that it made stale are not believed, and a stale count
// is said by the walk and stored right by our next change.
TEST_F(WithOtherWriter, OurCountsAndPositionsAreRightAfterItsSessions) {
    std::vector<std::string> all;
    for (int n = 0; n < 200; ++n) {
        ASSERT_EQ(add_ours(n), RF_OK);
        all.push_back(code_of(n));
    }
    ASSERT_EQ(rf_position(&file, 1, 10), RF_OK);  // the close leaves a position file
    ASSERT_EQ(rf_close(&file), RF_OK);
    ASSERT_TRUE(test_support::file_exists(name + POS_FILE_SUFFIX));

    // A whole session: it adds two and deletes one.
    FormatWriter other;
    ASSERT_TRUE(other.open(name));
    ASSERT_TRUE(other.add(code_of(1000), "theirs"));
    ASSERT_TRUE(other.add(code_of(1001), "theirs too"));
    ASSERT_TRUE(other.remove(code_of(5)));
    ASSERT_TRUE(other.close());
    all.push_back(code_of(1000));
    all.push_back(code_of(1001));
    all.erase(std::find(all.begin(), all.end(), code_of(5)));
    ASSERT_EQ(reopen(), RF_OK);
    expect_counts_and_positions(all);
    ASSERT_EQ(add_ours(300), RF_OK);  // our commit stores the counts for our counter
    all.push_back(code_of(300));
    ASSERT_EQ(rf_position(&file, 1, 10), RF_OK);
    ASSERT_EQ(rf_close(&file), RF_OK);

    // A session stopped before its header: the stored count still carries the header's counter.
    ASSERT_TRUE(other.open(name));
    ASSERT_TRUE(other.remove(code_of(6)));
    other.stop();
    all.erase(std::find(all.begin(), all.end(), code_of(6)));
    ASSERT_EQ(reopen(), RF_OK);
    int32_t count = 0;
    ASSERT_EQ(rf_count(&file, 1, &count), RF_OK);
    EXPECT_EQ(count, 202);  // the stored count answers at once ...
    EXPECT_EQ(rf_position(&file, 1, 201), RF_NOT_FOUND);  // ... until the tree is walked
    ASSERT_EQ(rf_count(&file, 1, &count), RF_OK);
    EXPECT_EQ(count, 201);
    EXPECT_EQ(file.counts_stale, 1);
    expect_counts_and_positions(all);
    ASSERT_EQ(rf_close(&file), RF_OK);

    // A walk by check says so, no damage; our next change stores the count right.
    ASSERT_EQ(rf_open_readonly(&file, name.c_str(), work, sizeof work), RF_OK);
    TreeCheck check{};
    EXPECT_EQ(ix_check(&file, -1, &check), RF_OK) << check.problem;
    EXPECT_TRUE(check.counts_stale);
    ASSERT_EQ(rf_close(&file), RF_OK);
    ASSERT_EQ(reopen(), RF_OK);
    ASSERT_EQ(add_ours(2000), RF_OK);
    all.push_back(code_of(2000));
    ASSERT_EQ(rf_close(&file), RF_OK);
    ASSERT_EQ(reopen(), RF_OK);
    check = TreeCheck{};
    EXPECT_EQ(ix_check(&file, -1, &check), RF_OK) << check.problem;
    EXPECT_FALSE(check.counts_stale);
    expect_counts_and_positions(all);
}

// A crash leaves our last changes in the journal; the other program then changes the catalogue
// as it stands and closes: the journal is older than the catalogue and never replayed over it.
TEST_F(WithOtherWriter, OurJournalIsNeverReplayedOverItsChanges) {
    std::vector<std::string> all;
    for (int n = 0; n < 50; ++n) {
        ASSERT_EQ(add_ours(n), RF_OK);
        all.push_back(code_of(n));
    }
    ASSERT_EQ(rf_close(&file), RF_OK);
    ASSERT_EQ(reopen(), RF_OK);
    for (int n = 50; n < 70; ++n) ASSERT_EQ(add_ours(n), RF_OK);  // in the journal only
    die();
    ASSERT_TRUE(test_support::file_exists(journal));
    const auto left = file_bytes(journal);

    FormatWriter other;
    ASSERT_TRUE(other.open(name));
    ASSERT_TRUE(other.add(code_of(1000), "theirs"));
    ASSERT_TRUE(other.close());
    all.push_back(code_of(1000));
    const auto theirs = file_bytes(name);

    ASSERT_EQ(rf_open_readonly(&file, name.c_str(), work, sizeof work), RF_OK);
    EXPECT_EQ(file.journal_found, RF_JOURNAL_OLDER);
    ASSERT_EQ(rf_close(&file), RF_OK);
    ASSERT_EQ(reopen(), RF_OK);
    EXPECT_EQ(file.journal_found, RF_JOURNAL_OLDER);
    expect_counts_and_positions(all);
    ASSERT_EQ(rf_close(&file), RF_OK);
    EXPECT_EQ(file_bytes(name), theirs);
    EXPECT_EQ(file_bytes(journal), left);
}

}  // namespace
