/*
 * Runs the page-count check over a table of accepted and refused texts, then with one buffer as
 * both input and output, and reads stored texts back as numbers.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "books/page_count.h"

TEST(PageCount, NormalisesAndRefuses) {
    const struct { const char* in; PageCountResult result; const char* out; } table[] = {
        {"", PAGES_OK, "0000"},
        {"0", PAGES_OK, "0000"},
        {"312", PAGES_OK, "0312"},
        {" 12", PAGES_OK, "0012"},
        {"\t7", PAGES_OK, "0007"},
        {"1.5", PAGES_OK, "0001"},
        {"-5", PAGES_TOO_SMALL, nullptr},
        {"-0", PAGES_OK, "0000"},
        {"+42", PAGES_OK, "0042"},
        {"9999", PAGES_OK, "9999"},
        {"#", PAGES_OK, "0000"},
        {"-9999", PAGES_TOO_SMALL, nullptr},
        {"12a", PAGES_ALPHABETIC, nullptr},
        {"\xE9", PAGES_ALPHABETIC, nullptr},
        {"10000", PAGES_TOO_LARGE, nullptr},
        {"99999999999999999999", PAGES_TOO_LARGE, nullptr},   // saturates, never wraps to small
        {"-10000", PAGES_TOO_SMALL, nullptr},
    };
    for (const auto& row : table) {
        // The marker text shows whether a refusal left the buffer alone: a row whose out is null
        // expects to find it again.
        char pages[PAGES_SIZE] = "keep";
        EXPECT_EQ(Normalise_Page_Count(row.in, pages), row.result) << row.in;
        EXPECT_STREQ(pages, row.out ? row.out : "keep") << row.in;
    }
}

TEST(PageCount, WorksInPlace) {
    char pages[PAGES_SIZE] = "42";
    // This works because the number is fully read before the first byte of the buffer is written.
    ASSERT_EQ(Normalise_Page_Count(pages, pages), PAGES_OK);
    EXPECT_STREQ(pages, "0042");
    EXPECT_EQ(Page_Count_Value("0042"), 42);
    EXPECT_EQ(Page_Count_Value("-005"), -5);
}
