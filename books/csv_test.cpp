/*
 * Checks the CSV reader and writer against literal texts: fields, result codes and the line each
 * row starts on. read_all collects damaged rows along with good ones, so a test sees both the
 * error and how reading goes on after it.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "books/csv.h"

namespace {

struct Row {
    CsvResult result;
    long line;
    std::vector<std::string> fields;
};

std::vector<Row> read_all(const std::string& text) {
    std::vector<Row> rows;
    CsvReader reader = Csv_Open(text);
    // The bound ends the loop even if the reader stops advancing.
    for (int guard = 0; guard < 100; ++guard) {
        Row row;
        row.result = Csv_Next_Row(reader, row.fields, row.line);
        if (row.result == CSV_END) break;
        rows.push_back(row);
        // An unterminated field has used up the rest of the text, so no row can follow.
        if (row.result == CSV_UNTERMINATED) break;
    }
    return rows;
}

using Fields = std::vector<std::string>;

}  // namespace

TEST(Csv, ReadsQuotedFieldsAndCountsLines) {
    const std::string text =
        "\xEF\xBB\xBFTitle,Author\r\n"
        "plain,\"with, comma\"\r\n"
        "\"say \"\"hi\"\"\",\"two\r\nlines\"\r\n"
        ",\n"
        "last,row";
    const auto rows = read_all(text);
    ASSERT_EQ(rows.size(), 5u);
    EXPECT_EQ(rows[0].fields, (Fields{"Title", "Author"}));
    EXPECT_EQ(rows[1].fields, (Fields{"plain", "with, comma"}));
    EXPECT_EQ(rows[2].fields, (Fields{"say \"hi\"", "two\r\nlines"}));
    EXPECT_EQ(rows[3].fields, (Fields{"", ""}));
    EXPECT_EQ(rows[4].fields, (Fields{"last", "row"}));
    const long lines[] = {1, 2, 3, 5, 6};
    for (size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(rows[i].result, CSV_ROW) << i;
        EXPECT_EQ(rows[i].line, lines[i]) << i;
    }
}

TEST(Csv, DamagedRowsAreReportedAndSkipped) {
    const auto rows = read_all("a\"b,c\n\"x\"y,z\nok,1\n\"open,\nrest");
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0].result, CSV_BAD_QUOTE);
    EXPECT_EQ(rows[1].result, CSV_BAD_QUOTE);
    EXPECT_EQ(rows[1].line, 2);
    EXPECT_EQ(rows[2].result, CSV_ROW);
    EXPECT_EQ(rows[2].fields, (Fields{"ok", "1"}));
    EXPECT_EQ(rows[2].line, 3);
    EXPECT_EQ(rows[3].result, CSV_UNTERMINATED);
    EXPECT_EQ(rows[3].line, 4);
}

TEST(Csv, WritesWhatItReads) {
    const Fields fields = {"plain", "a,b", "q\"uote", "line\nbreak", "", "cr\r"};
    std::string out;
    Csv_Append_Row(out, fields);
    // The empty field stays unquoted, while a lone CR or LF is enough to need quotes.
    EXPECT_EQ(out, "plain,\"a,b\",\"q\"\"uote\",\"line\nbreak\",,\"cr\r\"\r\n");
    const auto rows = read_all(out);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].fields, fields);
}
