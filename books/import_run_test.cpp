// The shared import driver as the program's dialog drives it: the accounting of every row, the
// problems with their lines, and a cancel that keeps a whole prefix of the rows.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "books/book_fixture.h"
#include "books/import_run.h"

namespace {

const std::string HEADER = "Title,Author Last,Author First,Publisher,Subject,Total Pages,Location,Comments\r\n";

std::string rows_file(int count) {
    std::string text = HEADER;
    for (int i = 1; i <= count; ++i) text += numbered_title(i) + ",Author,,,,,,\r\n";
    return text;
}

class ImportRun : public ::testing::Test {
protected:
    void SetUp() override {
        Build_Field_Table();
        name = std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + ".db";
        std::remove(name.c_str());
        ASSERT_EQ(rf_create(&file, name.c_str(), work, sizeof work), RF_OK);
    }
    void TearDown() override {
        if (file.file_name[0] != '\0') rf_close(&file);
        std::remove(name.c_str());
        std::remove((name + "-positions").c_str());
    }
    ImportInput open(const std::string& text) {
        ImportInput in;
        std::string error;
        long line = 0;
        EXPECT_TRUE(Import_Open(text, ImportFormat{}, in, error, line)) << error;
        return in;
    }
    std::string name;
    RecordFile file{};
    char work[BOOK_WORK_BUFFER_SIZE];
};

TEST_F(ImportRun, EveryRowIsStoredRefusedOrNamed) {
    // A title empty or blank is refused as the Add box refuses it, quoted or not, whatever else the
    // row holds.
    const ImportInput in = open(HEADER + "Dune,Herbert,Frank,,,,,\r\n\r\nEmma,Austen,,,,12x,,\r\nshort,row\r\n"
                                         ",Nobody,,Ace,,,,a note\r\n\"  \t \",Blank,,,,,,\r\n"
                                         "Neuromancer,Gibson,,,,,,\r\n");
    std::vector<std::string> problems;
    ImportEvents events;
    events.problem = [&](long line, const std::string& text) { problems.push_back(std::to_string(line) + " " + text); };
    const ImportTally t = Import_Run(&file, in, ImportSettings{}, events);
    EXPECT_EQ(t.rows, 6);
    EXPECT_EQ(t.imported, 2);
    EXPECT_EQ(t.refused, 4);
    EXPECT_EQ(t.not_imported, 0);
    EXPECT_EQ(problems, (std::vector<std::string>{"4 refused: Total Pages [12x] contains a letter",
                                                  "5 refused: 2 fields, the header has 8",
                                                  "6 refused: Title is empty; every book needs one",
                                                  "7 refused: Title is empty; every book needs one"}));
    EXPECT_EQ(read_books(&file, KEY_TITLE).size(), 2u);
}

// A cancel after the 7th row keeps exactly the first seven books, whatever the batch size, and
// counts the rest as not imported.
TEST_F(ImportRun, ACancelKeepsAWholePrefixOfTheRows) {
    for (const long batch : {1L, 3L, 500L}) {
        SCOPED_TRACE(batch);
        rf_close(&file);
        std::remove(name.c_str());
        ASSERT_EQ(rf_create(&file, name.c_str(), work, sizeof work), RF_OK);
        const ImportInput in = open(rows_file(20));
        ImportSettings settings;
        settings.batch = batch;
        ImportEvents events;
        long calls = 0;
        size_t last_done = 0;
        events.progress = [&](const ImportProgress& p) {
            EXPECT_EQ(p.rows, ++calls);
            EXPECT_GT(p.done_bytes, last_done);
            EXPECT_EQ(p.total_bytes, in.text.size());
            last_done = p.done_bytes;
            return p.rows < 7;
        };
        const ImportTally t = Import_Run(&file, in, settings, events);
        EXPECT_TRUE(t.cancelled);
        EXPECT_EQ(t.imported, 7);
        EXPECT_EQ(t.rows, 20);
        EXPECT_EQ(t.not_imported, 13);
        EXPECT_EQ(t.stopped_at, 9);  // the header, then rows on lines 2..8 stored
        const std::vector<TestBook> books = read_books(&file, KEY_TITLE);
        ASSERT_EQ(books.size(), 7u);
        EXPECT_EQ(books.back().title, numbered_title(7));
    }
}

TEST_F(ImportRun, TheOpenNamesWhatStopsAWholeFile) {
    const struct {
        std::string text, error;
        long line;
    } cases[] = {
        {"", "no header row", 1},
        {"Name,Writer\r\nDune,Herbert\r\n", "the header is none that import knows", 1},
    };
    for (const auto& c : cases) {
        ImportInput in;
        std::string error;
        long line = -1;
        EXPECT_FALSE(Import_Open(c.text, ImportFormat{}, in, error, line));
        EXPECT_EQ(error.substr(0, c.error.size()), c.error);
        EXPECT_EQ(line, c.line);
    }
}

TEST_F(ImportRun, ThePreviewShowsTheFirstRowsMapped) {
    const ImportInput in = open("Book Id,Title,Author l-f,Number of Pages\r\n1,Dune,\"Herbert, Frank\",412\r\n"
                                "2,Emma,\"Austen, Jane\",\r\n3,Ulysses,\"Joyce, James\",730\r\n");
    const auto rows = Import_Preview(in, 2);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0], (std::vector<std::string>{"Dune", "Herbert", "Frank", "", "", "412", "", ""}));
    EXPECT_EQ(rows[1][1], "Austen");
}

// What a whole import of one file gives: the tally, the problems, and the books in title order.
struct ImportOutcome {
    long rows, imported, refused, not_imported, stopped_at;
    std::vector<std::string> problems;
    std::vector<std::string> books;
    bool operator==(const ImportOutcome&) const = default;
};

ImportOutcome run_import(RecordFile* file, const ImportInput& in, long cancel_after) {
    ImportOutcome o{};
    ImportEvents events;
    events.problem = [&](long line, const std::string& text) { o.problems.push_back(std::to_string(line) + " " + text); };
    events.progress = [&](const ImportProgress& p) { return cancel_after == 0 || p.rows < cancel_after; };
    const ImportTally t = Import_Run(file, in, ImportSettings{}, events);
    o.rows = t.rows;
    o.imported = t.imported;
    o.refused = t.refused;
    o.not_imported = t.not_imported;
    o.stopped_at = t.stopped_at;
    for (const TestBook& b : read_books(file, KEY_TITLE)) o.books.push_back(b.title + "|" + b.last + "|" + b.pages + "|" + b.comments);
    return o;
}

// A file read piece by piece, from a file or a pipe, is imported exactly as the same bytes read
// whole, wherever its pieces end: inside a CRLF, a UTF-8 letter, a quoted field over several lines,
// a title whose quote is never closed; and a cancel counts the rows after it the same.
TEST_F(ImportRun, AFileReadInPiecesImportsAsTheWholeOfIt) {
    std::string text = HEADER;
    for (int i = 1; text.size() < 1000000; ++i) {
        std::string title = numbered_title(i) + " R\xC3\xA9" "cit";
        if (i % 7 == 0) title = "\"" + title + " \"\"Quoted\"\"\"";
        if (i % 53 == 0) title = "\"Unclosed " + title;
        const std::string comments = i % 11 == 0 ? "\"note\r\nover\r\nlines, " + std::string(static_cast<size_t>(i % 400), 'x') + "\"" : "";
        text += title + ",Author" + std::to_string(i % 50) + ",,,,," + (i % 97 == 0 ? "12x" : "") + "," + comments + "\r\n";
        if (i % 131 == 0) text += "short,row\r\n\r\n";
    }
    text += "Last\xE9" ",Author,,,,,,";  // a stray byte, and no line end at the end
    std::remove("whole.db");
    for (long cancel_after : {0L, 1500L}) {
        SCOPED_TRACE(cancel_after);
        RecordFile whole_file{};
        char whole_work[BOOK_WORK_BUFFER_SIZE];
        std::remove("whole.db");
        ASSERT_EQ(rf_create(&whole_file, "whole.db", whole_work, sizeof whole_work), RF_OK);
        const ImportOutcome whole = run_import(&whole_file, open(text), cancel_after);
        rf_close(&whole_file);
        std::remove("whole.db");
        std::remove("whole.db-positions");
        EXPECT_GT(whole.imported, 1000);
        EXPECT_GT(whole.problems.size(), 10u);
        for (bool pipe_it : {false, true}) {
            SCOPED_TRACE(pipe_it ? "a pipe" : "a file");
            rf_close(&file);
            std::remove(name.c_str());
            ASSERT_EQ(rf_create(&file, name.c_str(), work, sizeof work), RF_OK);
            std::FILE* source = nullptr;
            std::thread writer;
            int fds[2] = {-1, -1};
            if (pipe_it) {
                ASSERT_EQ(::pipe(fds), 0);
                source = ::fdopen(fds[0], "rb");
                writer = std::thread([&] {
                    for (size_t at = 0; at < text.size();) {
                        const ssize_t n = ::write(fds[1], text.data() + at, std::min<size_t>(4093, text.size() - at));
                        if (n <= 0) break;
                        at += static_cast<size_t>(n);
                    }
                    ::close(fds[1]);
                });
            } else {
                source = std::tmpfile();
                ASSERT_EQ(std::fwrite(text.data(), 1, text.size(), source), text.size());
            }
            ImportInput in;
            std::string error;
            long line = 0;
            int read_errno = -1;
            const bool opened = Import_Open_File(source, ImportFormat{}, in, error, line, read_errno);
            if (writer.joinable()) writer.join();
            ASSERT_TRUE(opened) << error;
            EXPECT_EQ(read_errno, 0);
            ASSERT_NE(in.stream, nullptr);
            EXPECT_EQ(run_import(&file, in, cancel_after), whole);
            // Only a few pieces of the file were held at any time.
            EXPECT_LT(in.stream->text().capacity(), text.size() / 2);
            std::fclose(source);
        }
    }
}

}  // namespace
