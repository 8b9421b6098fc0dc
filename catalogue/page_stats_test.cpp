// The page tally: total, average and words on small catalogues.
#include <string>

#include "catalogue/page_stats.h"
#include "catalogue/stats_fixture.h"

namespace {

// Gives each test its own catalogue file, named after the test and removed in TearDown.
class PageTallyTest : public ::testing::Test {
protected:
    void SetUp() override { name = std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + ".db"; }
    void TearDown() override {
        rf_close(&file);
        std::remove(name.c_str());
    }
    RecordFile file{};
    char work[BOOK_WORK_BUFFER_SIZE];
    std::string name;
};

TEST_F(PageTallyTest, TotalAverageAndWords) {
    make_catalogue(&file, work, name,
                   {{"A", "", "", "", "", "0100", ""}, {"B", "", "", "", "", "0250", ""}, {"C", "", "", "", "", "0300", ""}});
    PageTally t{};
    EXPECT_EQ(Tally_Pages(&file, 3, &t), PAGES_TALLIED);
    EXPECT_EQ(t.total_pages, 650);
    // 650 / 3 is 216.67, and the fraction is dropped.
    EXPECT_EQ(t.average, 216);
    EXPECT_EQ(t.total_words, 650 * 342);
}

TEST_F(PageTallyTest, EmptyAndNegativeCounts) {
    // An empty count is 0 pages but still a book; a negative one lowers the total.
    make_catalogue(&file, work, name,
                   {{"A", "", "", "", "", "", ""}, {"B", "", "", "", "", "0400", ""}, {"C", "", "", "", "", "-050", ""}});
    PageTally t{};
    EXPECT_EQ(Tally_Pages(&file, 3, &t), PAGES_TALLIED);
    EXPECT_EQ(t.total_pages, 350);
    // 0 + 400 - 50 is 350, and 350 / 3 is cut to 116; leaving out the empty book would give 175.
    EXPECT_EQ(t.average, 116);
    EXPECT_EQ(t.total_words, 350 * 342);
}

TEST_F(PageTallyTest, WordsBeyondThirtyTwoBitsAreExact) {
    make_catalogue(&file, work, name, {});
    // With an empty list make_catalogue adds no book and so never points the fields; rf_add below
    // needs them set.
    Point_Fields_At(&current_book);
    for (int i = 0; i < 700; ++i) {
        std::snprintf(current_book.title, TITLE_SIZE, "Volume %04d", i);
        std::snprintf(current_book.pages, PAGES_SIZE, "9999");
        ASSERT_EQ(rf_add(&file, book_fields), RF_OK);
    }
    PageTally t{};
    EXPECT_EQ(Tally_Pages(&file, 700, &t), PAGES_TALLIED);
    // 700 books of 9999 pages each.
    EXPECT_EQ(t.total_pages, 6999300);
    EXPECT_EQ(t.average, 9999);
    // 6999300 * 342 is above 2147483647, the largest signed 32-bit value.
    EXPECT_EQ(t.total_words, int64_t{2393760600});
}

TEST_F(PageTallyTest, AFailedFirstStepLeavesNoStaleValues) {
    make_catalogue(&file, work, name, {{"A", "", "", "", "", "0100", ""}});
    rf_close(&file);
    // The values start non-zero, so the zeros expected below can only come from Tally_Pages
    // clearing the tally before its first step.
    PageTally t{123, 45, 678};
    EXPECT_EQ(Tally_Pages(&file, 1, &t), PAGES_FIRST_STEP_FAILED);
    EXPECT_EQ(t.total_pages, 0);
    EXPECT_EQ(t.average, 0);
    EXPECT_EQ(t.total_words, 0);
}

}  // namespace
