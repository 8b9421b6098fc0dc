// Random files as real exports write them (quotes, delimiters, line ends inside fields, encodings,
// stray quotes, rows of the wrong shape): every data row is accounted for, each refused row named
// once with its line, and what is stored exports and imports back to the same books.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "books/book_csv.h"
#include "books/book_fixture.h"
#include "books/import_run.h"
#include "platform/text/text1252.h"

namespace {

// Pieces of text the fields are made of: plain words, the CSV specials, accents, letters outside
// Windows-1252 with and without a Latin form, line ends.
const char* const PIECES[] = {"dune",  "Emma", " ",     ",",        ";",        "\t",          "\"",
                              "\"\"",  "caf\xC3\xA9", "Sh\xC5\x8Dgun", "\xE6\x97\xA5", "\n", "\r\n", "x"};

std::string random_text(std::mt19937& rng, int max_pieces) {
    std::string s;
    const int n = static_cast<int>(rng() % static_cast<unsigned>(max_pieces + 1));
    for (int i = 0; i < n; ++i) s += PIECES[rng() % (sizeof PIECES / sizeof PIECES[0])];
    return s;
}

struct Generated {
    std::string bytes;
    long data_rows = 0;    // rows a reader should see (blank lines aside)
    long bad_rows = 0;     // of them, rows of the wrong shape
};

// A file in our own column names: `rows` books, written with `delimiter`, some rows of the wrong
// shape. Quoted as RFC 4180 has it (fields holding delimiters, quotes and line ends, and stray quotes
// inside unquoted fields), or, as programs that never quote write, raw: no field holds the delimiter
// or a line end, a title may start with a quote it never closes, and (with `quotes_in_raw`) a quote
// may stand anywhere: such a file is read with quoting off, as the presets of those programs do.
Generated random_file(std::mt19937& rng, char delimiter, int rows, bool quoted, bool quotes_in_raw) {
    Generated g;
    std::string text;
    Csv_Append_Row(text, std::vector<std::string>(BOOK_CSV_COLUMNS, BOOK_CSV_COLUMNS + BOOK_FIELDS), delimiter);
    for (int r = 0; r < rows; ++r) {
        std::vector<std::string> fields(BOOK_FIELDS);
        for (int f = 0; f < BOOK_FIELDS; ++f) {
            if (f == KEY_PAGES - 1) {
                fields[f] = std::to_string(rng() % 2000);
                continue;
            }
            std::string t = random_text(rng, f == 0 ? 6 : 3);
            if (!quoted) {
                std::string raw;
                for (const char c : t)
                    if (c != delimiter && c != '\r' && c != '\n' && (c != '"' || quotes_in_raw)) raw += c;
                t = raw;
            }
            fields[f] = t;
        }
        if (fields[0].find_first_not_of(" \t\r\n\"") == std::string::npos) fields[0] = "t" + fields[0];
        if (rng() % 10 == 0) {
            text += "short" + std::string(1, delimiter) + "row\r\n";
            ++g.bad_rows;
        } else if (!quoted) {
            if (rng() % 5 == 0) fields[0] = "\"Wait Till Next Year";  // a quote it never closes
            for (int f = 0; f < BOOK_FIELDS; ++f) text += (f > 0 ? std::string(1, delimiter) : "") + fields[f];
            text += "\r\n";
        } else if (rng() % 10 == 0) {
            std::string line;
            Csv_Append_Row(line, {"a\"b", "c", "", "", "", "", "", ""}, delimiter);  // a stray quote: text
            text += line;
        } else {
            Csv_Append_Row(text, fields, delimiter);
        }
        ++g.data_rows;
        if (rng() % 20 == 0) text += "\r\n";  // a blank line
    }
    g.bytes = text;
    return g;
}

class ImportProperty : public ::testing::Test {
protected:
    void SetUp() override {
        Build_Field_Table();
        name = std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + ".db";
        again = name + ".again.db";
    }
    void TearDown() override {
        for (const std::string& n : {name, again, name + "-positions", again + "-positions"}) std::remove(n.c_str());
    }
    std::string name, again;
};

// A sample in ctest; SHELFLOG_PROPERTY_FILES sets another count.
int file_count() {
    const char* n = std::getenv("SHELFLOG_PROPERTY_FILES");
    return n != nullptr ? std::atoi(n) : 60;
}

TEST_F(ImportProperty, EveryRowIsAccountedForAndComesBackTheSame) {
    std::mt19937 rng(20);
    const char delimiters[] = {',', ';', '\t'};
    for (int file = 0; file < file_count(); ++file) {
        SCOPED_TRACE(file);
        const char delimiter = delimiters[rng() % 3];
        const bool quoted = rng() % 2 == 0, quotes_in_raw = !quoted && rng() % 2 == 0;
        const Generated g = random_file(rng, delimiter, 1 + static_cast<int>(rng() % 40), quoted, quotes_in_raw);
        std::string bytes = g.bytes;
        if (rng() % 4 == 0) bytes = "\xEF\xBB\xBF" + bytes;  // a byte-order mark
        ImportInput in;
        std::string error;
        long error_line = 0;
        ImportFormat format;
        if (rng() % 2 == 0) format.delimiter = delimiter;
        if (quotes_in_raw) format.quote = QUOTE_NONE;
        ASSERT_TRUE(Import_Open(bytes, format, in, error, error_line)) << error;
        ASSERT_EQ(in.delimiter, delimiter);

        std::remove(name.c_str());
        RecordFile file_handle{};
        char work[BOOK_WORK_BUFFER_SIZE];
        ASSERT_EQ(rf_create(&file_handle, name.c_str(), work, sizeof work), RF_OK);
        ImportSettings settings;
        settings.book.overflow_to_comments = true;
        settings.batch = 1 + static_cast<long>(rng() % 7);
        long refusals = 0;
        std::vector<long> refused_lines;
        ImportEvents events;
        events.problem = [&](long line, const std::string& text) {
            if (text.rfind("refused: ", 0) == 0) {
                ++refusals;
                refused_lines.push_back(line);
            }
        };
        const ImportTally t = Import_Run(&file_handle, in, settings, events);
        EXPECT_EQ(t.rows, g.data_rows);
        EXPECT_EQ(t.rows, t.imported + t.refused + t.duplicates + t.not_imported);
        EXPECT_EQ(t.refused, g.bad_rows);  // only the rows of the wrong shape: nothing else is refused
        EXPECT_EQ(refusals, t.refused);
        for (size_t i = 1; i < refused_lines.size(); ++i) EXPECT_LT(refused_lines[i - 1], refused_lines[i]);
        const std::vector<TestBook> stored = read_books(&file_handle, KEY_TITLE);
        EXPECT_EQ(static_cast<long>(stored.size()), t.imported);
        ASSERT_EQ(rf_close(&file_handle), RF_OK);

        // Our own export of what was stored imports back to the same books.
        std::string exported;
        Book_Csv_Append_Header(exported, delimiter);
        for (const TestBook& b : stored) Book_Csv_Append(exported, to_record(b), delimiter);
        ImportInput back;
        ASSERT_TRUE(Import_Open(exported, ImportFormat{}, back, error, error_line)) << error;
        std::remove(again.c_str());
        ASSERT_EQ(rf_create(&file_handle, again.c_str(), work, sizeof work), RF_OK);
        ImportSettings raw;
        raw.book = BookImportOptions{false, true, false};
        const ImportTally t2 = Import_Run(&file_handle, back, raw, ImportEvents{});
        EXPECT_EQ(t2.imported, t.imported);
        EXPECT_EQ(t2.refused, 0);
        EXPECT_EQ(read_books(&file_handle, KEY_TITLE), stored);
        ASSERT_EQ(rf_close(&file_handle), RF_OK);
    }
}

// The same books written in Windows-1252 (their letters all in it) read as UTF-8 would: auto tells
// the encoding from the bytes.
TEST_F(ImportProperty, AWindows1252FileIsToldFromItsBytes) {
    std::mt19937 rng(7);
    for (int file = 0; file < 40; ++file) {
        std::string utf8 = "Title,Author Last\r\n";
        int accents = 0;
        for (int r = 0; r < 5; ++r) {
            const bool accent = rng() % 2 == 0;
            accents += accent;
            utf8 += std::string(accent ? "caf\xC3\xA9 " : "plain ") + std::to_string(r) + ",x\r\n";
        }
        int unmapped = 0;
        const std::string ansi = utf8_to_cp1252(utf8, unmapped);
        ImportInput in;
        std::string error;
        long line = 0;
        ASSERT_TRUE(Import_Open(ansi, ImportFormat{}, in, error, line));
        EXPECT_EQ(in.text, utf8);
        EXPECT_EQ(in.encoding, accents > 0 ? ENCODING_CP1252 : ENCODING_UTF8);
        EXPECT_TRUE(in.text_warnings.empty());
    }
}

}  // namespace
