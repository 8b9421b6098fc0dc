/*
 * Tests the CSV reader and writer on small texts held in memory: quoted fields, line numbers,
 * stray quotes, quoting switched off, and a written row read back. Most go through read_all, which
 * reads a whole text with the default comma; the quoting test drives a reader by hand because it
 * must change its settings before the first row.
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
    // The bound ends the loop even if the reader never reports CSV_END, so a test text must stay
    // within 100 rows.
    for (int guard = 0; guard < 100; ++guard) {
        Row row;
        row.result = Csv_Next_Row(reader, row.fields, row.line);
        if (row.result == CSV_END) break;
        rows.push_back(row);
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

// A quote that does not start a well-formed quoted field is text, and the rows after it stay rows.
TEST(Csv, AQuoteOutOfPlaceIsText) {
    const auto rows = read_all("a\"b,c\n\"x\"y,z\n\"Surely You're Joking\": Adventures,Feynman\nok,1\n\"open,\nrest");
    const std::vector<Fields> expected = {{"a\"b", "c"},  {"\"x\"y", "z"}, {"\"Surely You're Joking\": Adventures", "Feynman"},
                                          {"ok", "1"},     {"\"open", ""},   {"rest"}};
    ASSERT_EQ(rows.size(), expected.size());
    for (size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(rows[i].fields, expected[i]) << i;
        // The unclosed quote runs to the end of the text before it is given up; the line break
        // passed on the way must not be counted.
        EXPECT_EQ(rows[i].line, static_cast<long>(i + 1));
    }
}

TEST(Csv, WithQuotingOffEveryQuoteIsText) {
    const std::string text = "\"Wait Till Next Year\tGoodwin\nDune\t\"Herbert\"\n";
    CsvReader reader = Csv_Open(text, '\t');
    reader.quotes = false;
    std::vector<std::string> fields;
    long line = 0;
    ASSERT_EQ(Csv_Next_Row(reader, fields, line), CSV_ROW);
    EXPECT_EQ(fields, (Fields{"\"Wait Till Next Year", "Goodwin"}));
    ASSERT_EQ(Csv_Next_Row(reader, fields, line), CSV_ROW);
    // With quoting on, this well-formed field would come back as Herbert, without its quotes.
    EXPECT_EQ(fields, (Fields{"Dune", "\"Herbert\""}));
    EXPECT_EQ(line, 2);
    EXPECT_EQ(Csv_Next_Row(reader, fields, line), CSV_END);
}

TEST(Csv, WritesWhatItReads) {
    // The lone CR must be quoted, since the reader would otherwise take it as a row end.
    const Fields fields = {"plain", "a,b", "q\"uote", "line\nbreak", "", "cr\r"};
    std::string out;
    Csv_Append_Row(out, fields);
    EXPECT_EQ(out, "plain,\"a,b\",\"q\"\"uote\",\"line\nbreak\",,\"cr\r\"\r\n");
    const auto rows = read_all(out);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].fields, fields);
}
