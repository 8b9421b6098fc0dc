// The field statistics' tally and the GO TO walk on a small catalogue.
#include <string>
#include <vector>

#include "catalogue/field_stats.h"
#include "catalogue/stats_fixture.h"

namespace {

// The context is the vector owned by tally(), so the lines stay in the order the sink received
// them.
void collect(void* context, const char* line) { static_cast<std::vector<std::string>*>(context)->push_back(line); }

// Gives each test its own catalogue file, named after the test and removed afterwards.
class FieldStatsTally : public ::testing::Test {
protected:
    void SetUp() override { name = std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + ".db"; }
    void TearDown() override {
        // The file is closed before it is removed. For the closed-catalogue test this is a second
        // close of the same handle.
        rf_close(&file);
        std::remove(name.c_str());
    }
    // Runs the tally, checks how the walk ended and returns the lines. It uses EXPECT because
    // gtest's ASSERT macros cannot be used in a function that returns a value.
    std::vector<std::string> tally(int16_t key, StatsWalk want = STATS_WALK_DONE) {
        std::vector<std::string> lines;
        EXPECT_EQ(Tally_Field_Stats(&file, key, collect, &lines), want);
        return lines;
    }
    RecordFile file{};
    char work[BOOK_WORK_BUFFER_SIZE];
    std::string name;
};

using Lines = std::vector<std::string>;

TEST_F(FieldStatsTally, EachValueOnceWithItsCountInKeyOrder) {
    make_authors_catalogue(&file, work, name);
    // Whichever key is walked, the counts of a list add up to the six books of the fixture.
    EXPECT_EQ(tally(KEY_AUTHOR_LAST), (Lines{"00002 Austen", "00001 Bront\xEB", "00003 Dickens"}));
    EXPECT_EQ(tally(KEY_AUTHOR_FIRST), (Lines{"00003 Charles", "00001 Charlotte", "00002 Jane"}));
    EXPECT_EQ(tally(KEY_PUBLISHER), (Lines{"00001 Collins", "00002 Everyman", "00003 Penguin"}));
    // Books without a subject are counted under the empty value.
    EXPECT_EQ(tally(KEY_SUBJECT), (Lines{"00002 ", "00001 Essay", "00003 Novel"}));
    EXPECT_EQ(tally(KEY_LOCATION), (Lines{"00001 Attic", "00003 Shelf A", "00002 Shelf B"}));
}

TEST_F(FieldStatsTally, TheLastValueIsListedEvenWithOneBook) {
    make_catalogue(&file, work, name,
                   {{"Emma", "Austen", "Jane", "A", "", "0001", ""},
                    {"Persuasion", "Austen", "Jane", "B", "", "0001", ""},
                    {"Jane Eyre", "Bront\xEB", "Charlotte", "C", "", "0001", ""}});
    // The single last book never meets a change of value after it, so its line comes from the call
    // after the loop.
    EXPECT_EQ(tally(KEY_AUTHOR_LAST), (Lines{"00002 Austen", "00001 Bront\xEB"}));
    // Every publisher different: each with 1, in the publishers' order.
    EXPECT_EQ(tally(KEY_PUBLISHER), (Lines{"00001 A", "00001 B", "00001 C"}));
}

TEST_F(FieldStatsTally, AClosedCatalogueFailsAtTheFirstStepWithNoLines) {
    make_authors_catalogue(&file, work, name);
    rf_close(&file);
    // The walk ends before the sink is called even once, hence the empty list.
    EXPECT_EQ(tally(KEY_AUTHOR_LAST, STATS_FIRST_STEP_FAILED), Lines{});
    int32_t position = -1;
    EXPECT_EQ(Find_Value_Position(&file, KEY_AUTHOR_LAST, "Austen", &position), STATS_FIRST_STEP_FAILED);
    // The position is written only when the value is found, so the preset -1 survives.
    EXPECT_EQ(position, -1);
}

TEST_F(FieldStatsTally, GoToFindsTheFirstBookOfAValue) {
    make_authors_catalogue(&file, work, name);
    // Positions count from 0 in the key's order. By subject, two books with an empty value take 0
    // and 1 and Essay takes 2, so Novel begins at 3. By location, Attic is 0 and Shelf A takes 1
    // to 3, so Shelf B begins at 4.
    struct Case {
        int16_t key;
        const char* value;
        StatsWalk walk;
        int32_t position;
    } const cases[] = {
        {KEY_AUTHOR_LAST, "Austen", STATS_WALK_DONE, 0},    // the very first book
        {KEY_AUTHOR_LAST, "Dickens", STATS_WALK_DONE, 3},   // after Austen, Austen, Brontë
        {KEY_SUBJECT, "", STATS_WALK_DONE, 0},
        {KEY_SUBJECT, "Novel", STATS_WALK_DONE, 3},
        {KEY_LOCATION, "Shelf B", STATS_WALK_DONE, 4},
        {KEY_AUTHOR_LAST, "Zola", STATS_NEXT_STEP_FAILED, -1},   // gone since the list was made
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        int32_t position = -1;
        // Every search starts again from the first record, so the cases can share one open file in
        // any order.
        EXPECT_EQ(Find_Value_Position(&file, c.key, c.value, &position), c.walk);
        EXPECT_EQ(position, c.position);
    }
}

TEST(FieldStatsLine, TheValueFollowsTheCountAndOneBlank) {
    // In the row with two blanks, the first belongs to the line's format and the second to the
    // value.
    struct Case {
        const char* line;
        const char* value;
    } const cases[] = {
        {"00003 Dickens", "Dickens"},
        {"00002 ", ""},
        {"00001 Shelf A", "Shelf A"},
        {"00001  Leading blank", " Leading blank"},
        {"123456 Common", "Common"},   // six digits once a value has 100,000 books
        {"", ""},
    };
    for (const Case& c : cases) {
        // The buffer starts uninitialised, so a terminated text has to be written even for an
        // empty line.
        char value[STATS_VALUE_SIZE];
        Stats_Line_Value(c.line, value);
        EXPECT_STREQ(value, c.value) << c.line;
    }
}

}  // namespace
