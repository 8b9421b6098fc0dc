// A whole library moved in from each program's real export shape (tests/data: a few rows each with
// the quirks of its program), and the command line as people expect it: every row accounted for,
// quotes that start no quoted field, options anywhere, JSON back in, honest summaries.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "books/csv.h"
#include "tools/shelfdb_fixture.h"

namespace {

using shelfdb_test::Outcome;
using shelfdb_test::slurp;
using shelfdb_test::spill;

const std::string DATA = std::string(SHELFLOG_TEST_DATA) + "/";
using shelfdb_test::HEADER;

std::vector<std::vector<std::string>> rows_of(const std::string& text) {
    std::vector<std::vector<std::string>> rows;
    CsvReader reader = Csv_Open(text);
    std::vector<std::string> fields;
    long line = 0;
    while (Csv_Next_Row(reader, fields, line) == CSV_ROW) rows.push_back(fields);
    return rows;
}

class ShelfdbFormats : public shelfdb_test::Shelfdb {
protected:
    void SetUp() override {
        Shelfdb::SetUp();
        csv = prefix + ".csv";
        other = prefix + ".other.db";
        std::remove(other.c_str());
    }
    void TearDown() override {
        for (const std::string& name : {other, other + "-positions", db + "-positions", prefix + ".json"})
            std::remove(name.c_str());
        Shelfdb::TearDown();
    }
    std::string csv, other;
};

// Each program's export imports with no row lost and none refused by default; the books are where
// the program's columns say, `check` agrees, and an export of ours imports back to the same books.
TEST_F(ShelfdbFormats, EveryRealExportShapeImportsWhole) {
    const struct {
        std::string file;
        int books;
        std::string title, last, first, comments_part;  // one book of the file, as stored
    } cases[] = {
        {"goodreads-export.csv", 5, "The Hobbit", "Tolkien", "J.R.R.", "Shelf: Read; Read: 2019/03/02"},
        {"librarything-export.tsv", 3, "The Name Of The Rose", "Eco", "Umberto", "Other Authors: Weaver, William"},
        {"librarything-export.csv", 4, "The Left Hand Of Darkness", "Le Guin", "Ursula K.", "Isbn: 0441478123"},
        {"calibre-catalogue.csv", 2, "Good Omens", "Pratchett", "Terry", "Other Authors: Neil Gaiman"},
        {"tellico-export.csv", 5, "Shogun", "Clavell", "James", "Series: Asian Saga"},
        {"gcstar-export.csv", 8, "Tales From Dickens", "Dickens", "Charles", "Other Authors: Ann Patchett"},
        {"storygraph-export.csv", 4, "Harbor Lights", "Reyes", "Tomas", "Other Authors: Ida Quraishi"},
        {"libib-export.csv", 4, "L\xC3\xB3" "dz Ghetto: A History", "Trunk", "Isaiah", "Shelf: Not Begun"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        std::remove(db.c_str());
        std::remove(other.c_str());
        const Outcome r = shelfdb("import " + db + " " + DATA + c.file + " --quiet");
        EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
        EXPECT_EQ(r.out.substr(0, r.out.find(',')), "imported " + std::to_string(c.books) + " books");
        EXPECT_NE(r.out.find("refused 0"), std::string::npos) << r.out;
        EXPECT_EQ(shelfdb("check " + db).exit_code, 0);
        const std::string exported = shelfdb("export " + db).out;
        const auto rows = rows_of(exported);
        ASSERT_EQ(rows.size(), static_cast<size_t>(c.books + 1));
        bool found = false;
        for (const auto& row : rows) {
            if (row[0] != c.title) continue;
            found = true;
            EXPECT_EQ(row[1], c.last);
            EXPECT_EQ(row[2], c.first);
            EXPECT_NE(row[7].find(c.comments_part), std::string::npos) << row[7];
        }
        EXPECT_TRUE(found) << exported;
        // Our export, CSV and JSON, brings back the same books.
        spill(csv, exported);
        ASSERT_EQ(shelfdb("import " + other + " " + csv + " --quiet").exit_code, 0);
        EXPECT_EQ(shelfdb("export " + other).out, exported);
        std::remove(other.c_str());
        spill(prefix + ".json", shelfdb("export " + db + " --format json").out);
        const Outcome json = shelfdb("import " + other + " " + prefix + ".json --quiet");
        EXPECT_EQ(json.exit_code, 0) << json.err;
        EXPECT_EQ(shelfdb("export " + other).out, exported);
    }
}

// A title that starts with a quote, in a file whose program never quotes (or one that does, when the
// quote starts no well-formed quoted field), is text: the rows after it are rows.
TEST_F(ShelfdbFormats, AQuoteThatStartsNoQuotedFieldIsText) {
    const std::string rows = "1\t\"Surely You're Joking\": Adventures\tFeynman, Richard\n"
                             "2\t\"Wait Till Next Year\tGoodwin, Doris Kearns\n"
                             "3\tDune\tHerbert, Frank\n4\tEmma\tAusten, Jane\n5\tNeuromancer\tGibson, William\n"
                             "6\tThe Kite Runner\tHosseini, Khaled\n";
    spill(csv, "Book Id\tTitle\tPrimary Author\n" + rows);
    for (const std::string quote : {"", " --quote double", " --quote=none"}) {
        SCOPED_TRACE(quote);
        std::remove(db.c_str());
        const Outcome r = shelfdb("import " + db + " " + csv + quote);
        EXPECT_EQ(r.exit_code, 0) << r.err;
        EXPECT_EQ(r.out, "imported 6 books, truncated 0, refused 0\n");
        const auto stored = rows_of(shelfdb("export " + db).out);
        ASSERT_EQ(stored.size(), 7u);
        EXPECT_EQ(stored[1][0], "\"surely You're Joking\": Adventures");
        EXPECT_EQ(stored[2][0], "\"wait Till Next Year");
        EXPECT_EQ(stored[4][0], "Emma");
    }
    // In a comma-separated file that quotes, a quoted field over two lines stays one field.
    std::remove(db.c_str());
    spill(csv, HEADER + "\"Two\r\nLines\",Smith,,,,,,\"a, b\"\r\n\"Surely\" Not,Jones,,,,,,\r\n");
    const Outcome r = shelfdb("import " + db + " " + csv);
    EXPECT_EQ(r.out, "imported 2 books, truncated 0, refused 0\n") << r.err;
    EXPECT_EQ(rows_of(shelfdb("export " + db).out)[2][0], "Two\r\nlines");
}

// Options anywhere, --name=value, --map with a column name holding a comma, an unknown option named.
TEST_F(ShelfdbFormats, TheCommandLineAsPeopleExpectIt) {
    spill(csv, "\"AUTHOR (last, first)\",Book\r\n\"Herbert, Frank\",dune\r\n\"Austen, Jane\",emma\r\n");
    const Outcome r = shelfdb("import --map='Title=Book,Author=\"AUTHOR (last, first)\"' " + db + " --batch=1 " + csv);
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(shelfdb("export --key=2 " + db).out, HEADER + "Emma,Austen,Jane,,,0000,,\r\nDune,Herbert,Frank,,,0000,,\r\n");
    EXPECT_EQ(shelfdb("list " + db + " -k 2").exit_code, 0);
    EXPECT_EQ(shelfdb("--shared find " + db + " dune").exit_code, 0);
    EXPECT_EQ(shelfdb("find " + db + " dune --shared --field=title").exit_code, 0);
    const struct {
        std::string arguments, err;
    } bad[] = {
        {"import " + db + " " + csv + " --colour", "shelfdb: import: unknown option '--colour'\n"},
        {"import " + db + " " + csv + " --batch", "shelfdb: import: --batch needs a value\n"},
        {"import " + db + " " + csv + " --quote single", "shelfdb: import: --quote takes double or none\n"},
        {"export " + db + " --key=9", "shelfdb: export: --key takes a key number 1 to 7, not '9'\n"},
        {"list " + db + " extra", "shelfdb: list takes 1 argument, not 2\n"},
    };
    for (const auto& b : bad) {
        const Outcome o = shelfdb(b.arguments);
        EXPECT_EQ(o.exit_code, 2) << b.arguments;
        EXPECT_EQ(o.err, b.err + "Try 'shelfdb --help'.\n") << b.arguments;
    }
}

// --progress shows rows, rate and time left on standard error, and clears its line at the end.
TEST_F(ShelfdbFormats, ProgressIsShownWhenAsked) {
    std::string rows = HEADER;
    for (int i = 0; i < 50; ++i) rows += "book " + std::to_string(i) + ",author,,,,,,\r\n";
    spill(csv, rows);
    const Outcome shown = shelfdb("import " + db + " " + csv + " --progress");
    EXPECT_EQ(shown.exit_code, 0);
    EXPECT_EQ(shown.err.rfind("\rshelfdb: 1 rows, ", 0), 0u) << shown.err;
    EXPECT_NE(shown.err.find(" rows/s, "), std::string::npos);
    EXPECT_NE(shown.err.find(" s left"), std::string::npos);
    EXPECT_EQ(shown.err.back(), '\r');  // the line cleared
    std::remove(db.c_str());
    EXPECT_EQ(shelfdb("import " + db + " " + csv + " --progress --no-progress").err, "");
}

// A write that fails in the only batch: the summary counts what is stored (none), and the rows not
// imported with why; rows = imported + refused + not imported.
TEST_F(ShelfdbFormats, AFailedBatchIsNotCountedAsImported) {
    std::string rows = HEADER + "short,row\r\n";
    for (int i = 0; i < 3000; ++i)
        rows += "book number " + std::to_string(i) + " of a long series,author,first,publisher,subject,100,,"
                "comments that make the record long enough to fill blocks quickly\r\n";
    spill(csv, rows);
    const std::string command = "bash -c \"ulimit -f 60; exec '" + std::string(SHELFDB_PATH) + "' import " + db + " " +
                                csv + " --quiet --batch 100000\" >" + prefix + ".out 2>" + prefix + ".err";
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
    const std::string out = slurp(prefix + ".out");
    EXPECT_EQ(out, "imported 0 books (stored and safe), 3000 rows not imported: the disk is full (RF_DISK_FULL -32); "
                   "truncated 0, refused 1\n") << slurp(prefix + ".err");
    EXPECT_NE(slurp(prefix + ".err").find("shelfdb: 0 books are stored and safe"), std::string::npos);
}

// Duplicates by the whole title: of the 10,000 real books only the one true copy ('Salem's Lot twice)
// is skipped, however many share the first 40 characters of a title or a title of "?"; imported
// again, every one is.
TEST_F(ShelfdbFormats, DuplicatesAreComparedByTheWholeTitle) {
    const std::string real = DATA + "goodbooks-10k.csv";
    const Outcome first = shelfdb("import " + db + " " + real + " --skip-duplicates --quiet");
    EXPECT_EQ(first.exit_code, 0) << first.err;
    EXPECT_EQ(first.out, "imported 9999 books, truncated 2690, refused 0, duplicates skipped 1\n");
    const Outcome again = shelfdb("import " + db + " " + real + " --skip-duplicates --quiet");
    EXPECT_EQ(again.out, "imported 0 books, truncated 0, refused 0, duplicates skipped 10000\n");
}

}  // namespace
