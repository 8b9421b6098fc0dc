// The shared import driver as the program's dialog drives it: the accounting of every row, the
// problems with their lines, and a cancel that keeps a whole prefix of the rows.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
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
    const ImportInput in = open(HEADER + "Dune,Herbert,Frank,,,,,\r\n\r\nEmma,Austen,,,,12x,,\r\nshort,row\r\n"
                                         "Neuromancer,Gibson,,,,,,\r\n");
    std::vector<std::string> problems;
    ImportEvents events;
    events.problem = [&](long line, const std::string& text) { problems.push_back(std::to_string(line) + " " + text); };
    const ImportTally t = Import_Run(&file, in, ImportSettings{}, events);
    EXPECT_EQ(t.rows, 4);
    EXPECT_EQ(t.imported, 2);
    EXPECT_EQ(t.refused, 2);
    EXPECT_EQ(t.not_imported, 0);
    EXPECT_EQ(problems, (std::vector<std::string>{"4 refused: Total Pages [12x] contains a letter",
                                                  "5 refused: 2 fields, the header has 8"}));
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

}  // namespace
