// shelfdb import from the files other programs export, as a user moves a library in: the presets
// on fixtures in each program's real header form, a 200-book Goodreads export made from real books,
// encodings, delimiters, standard input, --map, duplicates and dry runs.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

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

// Adds to the shared fixture a path for a test's own input file, built from the same prefix as its
// other scratch files, so that input, catalogue and side files share one stem.
class ShelfdbImport : public shelfdb_test::Shelfdb {
protected:
    // The base SetUp has to run first, because csv is derived from the base's prefix.
    void SetUp() override {
        Shelfdb::SetUp();
        csv = prefix + ".csv";
    }
    std::string csv;
};

// Parses CSV text into rows, with the header as row 0 and the first book as row 1. Reading stops
// at whatever is not CSV_ROW, so malformed text gives a shorter result just as the end of input
// does; callers therefore check the row count before they index.
std::vector<std::vector<std::string>> rows_of(const std::string& text) {
    std::vector<std::vector<std::string>> rows;
    CsvReader reader = Csv_Open(text);
    std::vector<std::string> fields;
    long line = 0;
    while (Csv_Next_Row(reader, fields, line) == CSV_ROW) rows.push_back(fields);
    return rows;
}

// Each preset on a small export in its program's real header form, named and detected alike.
TEST_F(ShelfdbImport, PresetsReadEachProgramsExport) {
    const struct {
        std::string file, from, summary, refused_summary, exported;
    } cases[] = {
        {"goodreads-export.csv", "goodreads", "imported 5 books, truncated 3, refused 0\n",
         "imported 2 books, truncated 0, refused 3\n",
         HEADER +
             "A Game Of Thrones (a Song Of Ice And,Martin,George R.R.,Bantam Spectra,\"Fantasy, To-buy\",0835,,"
             "\"Title: A Game Of Thrones (a Song Of Ice And Fire, #1); Isbn13: 9780553588484; Year: 2005; Shelf: "
             "To-read\"\r\n"
             "Pride And Prejudice,Austen,Jane,Modern Library,Classics,0279,,Isbn13: 9780679783268; Year: 2000; "
             "Shelf: Read; Read: 2015/07/01\r\n"
             "The Fault In Our Stars,Green,John,Dutton Books,,0313,,Isbn13: 9780525478812; Year: 2012; Shelf: Read; "
             "Read: 2021/06/01\r\n"
             "The Hobbit,Tolkien,J.R.R.,Houghton,\"Fantasy, Classics\",0366,,"
             "Publisher: Houghton Mifflin; Isbn13: 9780618260300; Year: 2002; Shelf: Read; Read: 2019/03/02\r\n"
             "\"The Hunger Games (the Hunger Games, #1)\",Collins,Suzanne,Scholastic,Young-adult,0374,,"
             "Publisher: Scholastic Press; Isbn13: 9780439023481; Year: 2008; Shelf: To-read\r\n"},
        {"librarything-export.tsv", "librarything", "imported 3 books, truncated 1, refused 0\n",
         "imported 2 books, truncated 0, refused 1\n",
         HEADER +
             "Dune,Herbert,Frank,Chilton Books,Science Fiction,0412,Your Library,Isbn: 0801950775; Year: 1965\r\n"
             "The Left Hand Of Darkness,Le Guin,Ursula K.,Ace,\"Science Fiction, Classics\",0304,"
             "\"Your Library, Study Shelf\",\"Isbn: 0441478123; Year: 1969; My Favourite \"\"hainish\"\" Novel\"\r\n"
             "The Name Of The Rose,Eco,Umberto,Harcourt Brace,\"Mystery, Historical\",0512,Wishlist,"
             "\"Publisher: Harcourt Brace Jovanovich; Other Authors: Weaver, William; Isbn: 0151446474; Year: 1980\"\r\n"},
        {"calibre-catalogue.csv", "calibre", "imported 2 books, truncated 1, refused 0\n",
         "imported 1 books, truncated 0, refused 1\n",
         HEADER +
             "And Then There Were None,Christie,Agatha,William Morrow,Mystery,0000,,"
             "Publisher: William Morrow Paperbacks; Isbn: 9780062073488; Ten Strangers & An Island.\r\n"
             "Good Omens,Pratchett,Terry,Harpertorch,\"Fantasy, Humor\",0000,,\"Other Authors: Neil Gaiman; Isbn: "
             "9780060853983; The World Will End On A Saturday. Next Saturday, In Fact. Just Before Dinner.\"\r\n"},
    };
    for (const auto& c : cases) {
        for (const std::string& from : {" --from " + c.from, std::string()}) {
            SCOPED_TRACE(c.file + from);
            std::remove(db.c_str());
            const Outcome r = shelfdb("import " + db + " " + DATA + c.file + " --overflow comments" + from);
            EXPECT_EQ(r.exit_code, 0) << r.err;
            EXPECT_EQ(r.out, c.summary);
            EXPECT_EQ(shelfdb("export " + db).out, c.exported);
        }
        // The same export again adds nothing with --skip-duplicates.
        const Outcome again = shelfdb("import " + db + " " + DATA + c.file + " --overflow comments --skip-duplicates");
        EXPECT_EQ(again.exit_code, 0) << again.err;
        const std::string books = c.summary.substr(9, c.summary.find(' ', 9) - 9);
        EXPECT_EQ(again.out, "imported 0 books, truncated 0, refused 0, duplicates skipped " + books + "\n");
        EXPECT_EQ(shelfdb("export " + db).out, c.exported);
        // With --strict a text that does not fit refuses its row; nothing else is lost.
        std::remove(db.c_str());
        const Outcome strict = shelfdb("import " + db + " " + DATA + c.file + " --strict");
        EXPECT_EQ(strict.exit_code, 3) << c.file;
        EXPECT_EQ(strict.out, c.refused_summary) << c.file;
    }
}

// 200 real books written out as Goodreads writes its export: every one comes in with its title,
// names, publisher, subject and pages as the eight-column file gives them, and a second import
// with --skip-duplicates adds none.
TEST_F(ShelfdbImport, TwoHundredBookGoodreadsExport) {
    const std::vector<std::vector<std::string>> books = rows_of(slurp(DATA + "goodbooks-excerpt.csv"));
    ASSERT_GT(books.size(), 200u);
    std::string goodreads, ours = HEADER;
    Csv_Append_Row(goodreads, {"Book Id", "Title", "Author", "Author l-f", "Additional Authors", "ISBN", "ISBN13",
                               "My Rating", "Average Rating", "Publisher", "Binding", "Number of Pages",
                               "Year Published", "Original Publication Year", "Date Read", "Date Added",
                               "Bookshelves", "Bookshelves with positions", "Exclusive Shelf", "My Review",
                               "Spoiler", "Private Notes", "Read Count", "Owned Copies"});
    for (size_t i = 1; i <= 200; ++i) {
        const std::vector<std::string>& b = books[i];  // title, last, first, publisher, subject, pages, location, comments
        const std::string author = b[2].empty() ? b[1] : b[2] + " " + b[1];
        const std::string last_first = b[2].empty() ? b[1] : b[1] + ", " + b[2];
        Csv_Append_Row(goodreads, {std::to_string(1000 + i), b[0], author, last_first, "", "=\"0547773749\"",
                                   "=\"9780547773742\"", "0", "4.10", b[3], "Paperback", b[5], "2001", "1999", "",
                                   "2024/01/02", b[4], "", "read", "", "", "", "1", "0"});
        Csv_Append_Row(ours, {b[0], b[1], b[2], b[3], b[4], b[5], b[6], ""});
    }
    spill(csv, goodreads);
    const std::string eight = prefix + ".txt";
    spill(eight, ours);

    for (const std::string from : {" --from goodreads", ""}) {
        SCOPED_TRACE(from);
        std::remove(db.c_str());
        const Outcome dry = shelfdb("import " + db + " " + csv + " --overflow comments --dry-run" + from);
        EXPECT_EQ(dry.exit_code, 0) << dry.err;
        EXPECT_EQ(slurp(db), "");  // a dry run makes no catalogue
        const Outcome r = shelfdb("import " + db + " " + csv + " --overflow comments --quiet" + from);
        EXPECT_EQ(r.exit_code, 0) << r.err;
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(r.out.substr(0, 19), "imported 200 books,") << r.out;
        EXPECT_EQ(r.out.substr(r.out.size() - 10), "refused 0\n") << r.out;
        EXPECT_EQ(dry.out, "dry run, nothing stored: would import " + r.out.substr(9));
        EXPECT_EQ(shelfdb("info " + db).out.substr(0, 11), "books: 200\n");
        EXPECT_NE(slurp(db + "-positions"), "") << "the title order's positions are kept for the program";

        const Outcome again = shelfdb("import " + db + " " + csv + " --overflow comments --skip-duplicates" + from);
        EXPECT_EQ(again.exit_code, 0) << again.err;
        EXPECT_EQ(again.out, "imported 0 books, truncated 0, refused 0, duplicates skipped 200\n");
        EXPECT_EQ(shelfdb("check " + db).exit_code, 0);
    }
    // The Goodreads columns land where the eight-column file puts them (the comments aside).
    const std::string other = prefix + ".out.db";
    std::remove(other.c_str());
    ASSERT_EQ(shelfdb("import " + other + " " + eight).exit_code, 0);
    const auto mapped = rows_of(shelfdb("export " + db).out), plain = rows_of(shelfdb("export " + other).out);
    std::remove(other.c_str());
    ASSERT_EQ(mapped.size(), plain.size());
    for (size_t i = 0; i < mapped.size(); ++i) {
        ASSERT_EQ(mapped[i].size(), 8u);
        EXPECT_EQ(std::vector<std::string>(mapped[i].begin(), mapped[i].begin() + 7),
                  std::vector<std::string>(plain[i].begin(), plain[i].begin() + 7));
    }
    EXPECT_NE(mapped[1][7].find("Isbn13: 9780547773742; Year: 2001"), std::string::npos) << mapped[1][7];

    // With --strict the titles over 40 characters are refused, and said to be, with the way on.
    std::remove(db.c_str());
    const Outcome strict = shelfdb("import " + db + " " + csv + " --strict");
    EXPECT_EQ(strict.exit_code, 3);
    EXPECT_NE(strict.err.find("refused: Title: "), std::string::npos);
    EXPECT_NE(strict.err.find(" rows refused for a text longer than its field; without --strict"), std::string::npos)
        << strict.err;
}

TEST_F(ShelfdbImport, EncodingsDelimitersAndStandardInput) {
    // A UTF-8 file with one stray Windows-1252 byte is not refused: the byte is read as what it
    // means there, with a warning naming its line and column, and every accent around it stays.
    spill(csv, HEADER + "R\xC3\xA9\x63it,Hugo,Victor,,,,,\r\nLes Mis\xE9rables,Hugo,Victor,,,,,\r\n");
    const Outcome stray = shelfdb("import " + db + " " + csv);
    EXPECT_EQ(stray.exit_code, 0);
    EXPECT_EQ(stray.err, "shelfdb: " + csv + " line 3: warning: column 8: the byte 0xE9 is not UTF-8; read as "
                         "\"\xC3\xA9\" (Windows-1252)\n");
    EXPECT_EQ(shelfdb("export " + db).out, HEADER + "Les Mis\xC3\xA9rables,Hugo,Victor,,,0000,,\r\n"
                                                    "R\xC3\xA9\x63it,Hugo,Victor,,,0000,,\r\n");
    // A file in Windows-1252 throughout is told from its bytes.
    std::remove(db.c_str());
    spill(csv, HEADER + "R\xE9\x63it,Hugo,Victor,,,,,\r\nLes Mis\xE9rables,Hugo,Victor,,,,,\r\n");
    const Outcome legacy = shelfdb("import " + db + " " + csv);
    EXPECT_EQ(legacy.exit_code, 0);
    EXPECT_EQ(legacy.err, "");
    EXPECT_EQ(rows_of(shelfdb("export " + db).out)[2][0], "R\xC3\xA9\x63it");
    const struct {
        std::string text, options, title;
    } cases[] = {
        {"les mis\xE9rables,hugo", " --encoding latin1", "Les Mis\xC3\xA9rables"},
        {"\x80 price,hugo", " --encoding cp1252", "\xE2\x82\xAC Price"},
        {"Dune;Herbert", "", "Dune"},                     // a semicolon, told from the header
        {"Dune|Herbert", " -d '|'", "Dune"},
        {"Dune\tHerbert", " --tab", "Dune"},
        {"Dune\tHerbert", "", "Dune"},                    // a tab, told from the header
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.options + " " + c.text);
        std::string header = "Title,Author Last\r\n";
        const char delimiter = c.text.find(';') != std::string::npos   ? ';'
                               : c.text.find('|') != std::string::npos ? '|'
                               : c.text.find('\t') != std::string::npos ? '\t'
                                                                        : ',';
        for (char& ch : header)
            if (ch == ',') ch = delimiter;
        spill(csv, header + c.text + "\r\n");
        std::remove(db.c_str());
        const Outcome r = shelfdb("import " + db + " " + csv + c.options);
        EXPECT_EQ(r.exit_code, 0) << r.err;
        const auto rows = rows_of(shelfdb("export " + db).out);
        ASSERT_EQ(rows.size(), 2u);
        EXPECT_EQ(rows[1][0], c.title);
        EXPECT_EQ(rows[1][1], c.options.find("encoding") != std::string::npos ? "Hugo" : "Herbert");
    }
    // "-" reads standard input.
    std::remove(db.c_str());
    spill(csv, HEADER + "dune,herbert,frank,,,,,\r\n");
    const Outcome piped = shelfdb("import " + db + " - <" + csv);
    EXPECT_EQ(piped.exit_code, 0) << piped.err;
    EXPECT_EQ(piped.out, "imported 1 books, truncated 0, refused 0\n");
    EXPECT_EQ(shelfdb("export " + db).out, HEADER + "Dune,Herbert,Frank,,,0000,,\r\n");
}

TEST_F(ShelfdbImport, MapNamesTheColumnsOfAnyOtherFile) {
    // The two rows give the author in both forms: "Frank Herbert" has to be split at the space,
    // "Le Guin, Ursula" at the comma, which keeps a last name of two words whole.
    spill(csv, "Writer,Book,Shelf,Notes,Isbn\r\nFrank Herbert,dune,attic,a classic,123\r\n\"Le Guin, Ursula\",x,,,\r\n");
    // Comments is mapped twice, and the values are joined in the order given: "a classic" and
    // "123" become "A Classic; 123". In the second row both are empty and no separator is left
    // behind. The lower-case location and the spaces after the commas show that neither matters to
    // --map.
    const Outcome r = shelfdb("import " + db + " " + csv +
                              " --map 'Title=Book, Author=Writer, location=Shelf, Comments=Notes, Comments=Isbn'");
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(shelfdb("export " + db).out, HEADER + "Dune,Herbert,Frank,,,0000,Attic,A Classic; 123\r\n"
                                                    "X,Le Guin,Ursula,,,0000,,\r\n");
    const struct {
        std::string map, error;
    } errors[] = {
        {"Title=Book,Colour=Shelf", "--map: \"Colour\" is not a field; the fields are Title, Author Last, Author "
                                    "First, Publisher, Subject, Total Pages, Location, Comments and Author"},
        {"Title=Name", "--map: the file has no column \"Name\""},
        {"Title", "--map: \"Title\" is not FIELD=COLUMN"},
    };
    for (const auto& e : errors) {
        // A catalogue name of its own is used, so that the check after the loop can show that a
        // bad map leaves no file behind.
        const Outcome bad = shelfdb("import " + prefix + ".none.db " + csv + " --map '" + e.map + "'");
        EXPECT_EQ(bad.exit_code, 1) << e.map;
        EXPECT_EQ(bad.err, "shelfdb: " + csv + " line 1: " + e.error + "\n");
    }
    EXPECT_EQ(slurp(prefix + ".none.db"), "");
}

TEST_F(ShelfdbImport, DuplicatesAreComparedAsStored) {
    // The second row differs from the first in case and has no first name, yet counts as its
    // duplicate; the third shares the title but not the last name and is kept. That makes 2
    // imported and 1 skipped.
    spill(csv, HEADER + "the hobbit,tolkien,j.r.r.,,,,,\r\nTHE HOBBIT,Tolkien,,,,,,\r\nthe hobbit,baggins,,,,,,\r\n");
    const Outcome first = shelfdb("import " + db + " " + csv + " --skip-duplicates");
    EXPECT_EQ(first.out, "imported 2 books, truncated 0, refused 0, duplicates skipped 1\n");
    // All 3 rows are now duplicates of the 2 stored books, which shows that a dry run also
    // compares with what the catalogue already holds.
    const Outcome second = shelfdb("import " + db + " " + csv + " --skip-duplicates --dry-run");
    EXPECT_EQ(second.out, "dry run, nothing stored: would import 0 books, truncated 0, refused 0, duplicates skipped 3\n");
    EXPECT_EQ(shelfdb("export " + db).out,
              HEADER + "The Hobbit,Tolkien,J.R.R.,,,0000,,\r\nThe Hobbit,Baggins,,,,0000,,\r\n");
}

// A catalogue a few blocks short of the most a file can hold (its header says so, and the file is
// as long as that) fills up during an import: the import stops, names the cause, and the file keeps
// exactly the books of the rows before, sound.
TEST_F(ShelfdbImport, AFullCatalogueIsNamedAndKeepsTheRowsBefore) {
    ASSERT_EQ(shelfdb("create " + db).exit_code, 0);
    std::string bytes = slurp(db);
    // Writes a 16-bit number into the header with the low byte first: 32760 is 0x7FF8, so F8 goes
    // to offset 13 and 7F to offset 14. It overwrites bytes in place, so the offsets must lie
    // within the file just read.
    const auto put16 = [&](size_t at, int v) {
        bytes[at] = static_cast<char>(v & 0xFF);
        bytes[at + 1] = static_cast<char>(v >> 8);
    };
    put16(13, 32760);  // next_free_block
    put16(21, 32766);  // block_extent
    // The patched header is written before the file is lengthened, because spilling the bytes
    // afterwards would bring it back to its short length.
    spill(db, bytes);
    // Blocks are 1024 bytes and numbered from 0, so a last block of 32766 means 32767 blocks, or
    // 33,553,408 bytes. The length has to agree with the block_extent set above.
    ASSERT_EQ(truncate(db.c_str(), (32766 + 1) * 1024L), 0);  // sparse: no real disk is used
    std::string rows = HEADER;
    // Numbers from 1000 to 1399 all have four digits, so title order is also row order, which the
    // comparison by index below depends on. The titles are 33 characters long and fit, so no row
    // is refused and the stored count maps directly to a line.
    for (int i = 0; i < 400; ++i) rows += "book number " + std::to_string(1000 + i) + " of a long series,author,,,,,,\r\n";
    spill(csv, rows);

    const Outcome r = shelfdb("import " + db + " " + csv);
    EXPECT_EQ(r.exit_code, 1);
    // The number after "imported ", kept as text as well, because the error message must repeat
    // it.
    const std::string stored = r.out.substr(9, r.out.find(' ', 9) - 9);
    const long books = std::stol(stored);
    EXPECT_GT(books, 0);
    EXPECT_LT(books, 400);
    EXPECT_EQ(r.err, "shelfdb: add to " + db + ": the catalogue is full: 32,767 blocks (RF_NO_BLOCKS -31)\n"
                     "shelfdb: " + stored + " books are stored and safe; the rows from line " +
                     std::to_string(books + 2) + " on were not imported\n");
    const Outcome check = shelfdb("check " + db);
    EXPECT_EQ(check.exit_code, 0) << check.out;
    const auto exported = rows_of(shelfdb("export " + db).out);
    ASSERT_EQ(exported.size(), static_cast<size_t>(books + 1));
    for (long i = 0; i < books; ++i) EXPECT_EQ(exported[i + 1][0], "Book Number " + std::to_string(1000 + i) + " Of A Long Series");
    // Matches the beginning of the number, so a count from 32760 to 32769 will do.
    EXPECT_NE(shelfdb("info " + db).out.find("blocks: 3276"), std::string::npos);
}

// A file-size limit stands for a full disk: the import stops at the failed write, says so and how
// many books are safe, and the file holds exactly the books of the rows before, sound.
TEST_F(ShelfdbImport, AFullDiskStopsTheImportWithTheBooksBeforeItSafe) {
    // 1,180 real books, four times the excerpt: far more than the limit lets in.
    const auto excerpt = rows_of(slurp(DATA + "goodbooks-excerpt.csv"));
    std::vector<std::vector<std::string>> rows{excerpt[0]};
    // The header is copied once and skipped in each of the four copies, so rows[i] is the i-th
    // book; the line arithmetic and the rebuilt file below both use that.
    for (int copy = 0; copy < 4; ++copy) rows.insert(rows.end(), excerpt.begin() + 1, excerpt.end());
    std::string all;
    for (const auto& row : rows) Csv_Append_Row(all, row);
    const std::string real = prefix + ".all.csv";
    spill(real, all);
    // bash is named because its ulimit -f counts in units of 1024 bytes, which other shells need
    // not do; 400 therefore means 400 KiB for a file. exec puts the program in the shell's place,
    // under the same limit.
    const std::string command = "bash -c \"ulimit -f 400; exec '" + std::string(SHELFDB_PATH) + "' import " + db +
                                " " + real + " --overflow comments --quiet --batch 20\" >" + prefix + ".out 2>" +
                                prefix + ".err";
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    // A write past the limit raises SIGXFSZ, which by default ends the process. An exit code of 1
    // shows that the program outlived it and reported the failure itself.
    EXPECT_EQ(WEXITSTATUS(status), 1);
    const std::string err = slurp(prefix + ".err");
    // The add that meets the limit, or the commit of its batch, fails; either way the cause is named.
    const std::string first_line = err.substr(0, err.find('\n') + 1);
    EXPECT_TRUE(first_line == "shelfdb: add to " + db + ": the disk is full (RF_DISK_FULL -32)\n" ||
                first_line == "shelfdb: commit to " + db + ": the disk is full (RF_DISK_FULL -32)\n")
        << err;
    const std::string said = " books are stored and safe; the rows from line ";
    const size_t at = err.find(said);
    ASSERT_NE(at, std::string::npos) << err;
    // Searching backwards from the phrase finds the "shelfdb: " of its own line, not that of the
    // failure line above it. The 9 is the length of that prefix, so the text up to the phrase is
    // the count.
    const size_t start = err.rfind("shelfdb: ", at) + 9;
    const long books = std::stol(err.substr(start, at - start));
    EXPECT_EQ(std::stol(err.substr(at + said.size())), books + 2) << err;  // the header, one row per book
    EXPECT_GT(books, 0);
    EXPECT_EQ(books % 20, 0);  // whole batches

    const Outcome check = shelfdb("check " + db);
    EXPECT_EQ(check.exit_code, 0) << check.out;
    // The same rows imported on their own give the same catalogue.
    std::remove(real.c_str());
    std::string first = HEADER;
    // Rows 1 to books are the ones reported as stored, so a catalogue made from them alone must
    // export the same text, overflow into Comments included.
    for (long i = 1; i <= books; ++i) Csv_Append_Row(first, rows[i]);
    spill(csv, first);
    const std::string other = prefix + ".out.db";
    std::remove(other.c_str());
    ASSERT_EQ(shelfdb("import " + other + " " + csv + " --overflow comments --quiet").exit_code, 0);
    EXPECT_EQ(shelfdb("export " + db).out, shelfdb("export " + other).out);
    std::remove(other.c_str());
}

// Ctrl+C during an import: it stops between two books, commits what it has and says so.
TEST_F(ShelfdbImport, AnInterruptedImportKeepsTheBooksBeforeIt) {
    std::string rows = HEADER;
    for (int i = 0; i < 20000; ++i) rows += "book " + std::to_string(100000 + i) + ",author,,,,,,\r\n";
    spill(csv, rows);
    const std::string err = prefix + ".err";
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (std::freopen(err.c_str(), "w", stderr) == nullptr || std::freopen("/dev/null", "w", stdout) == nullptr)
            _exit(126);
        execl(SHELFDB_PATH, SHELFDB_PATH, "import", db.c_str(), csv.c_str(), "--batch", "50", nullptr);
        _exit(127);
    }
    // Interrupted once a few batches are in.
    struct stat info {};
    for (int i = 0; i < 3000 && (stat(db.c_str(), &info) != 0 || info.st_size < 64 * 1024); ++i) usleep(2000);
    kill(child, SIGINT);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 0) GTEST_SKIP() << "the import ended before it could be interrupted";
    EXPECT_EQ(WEXITSTATUS(status), 130);
    const std::string said = slurp(err);
    const std::string head = "shelfdb: interrupted: ";
    ASSERT_EQ(said.rfind(head, 0), 0u) << said;
    const long books = std::stol(said.substr(head.size()));
    EXPECT_EQ(said, head + std::to_string(books) + " books are stored and safe; the rows from line " +
                        std::to_string(books + 2) + " on were not imported\n");
    EXPECT_GT(books, 0);
    EXPECT_LT(books, 20000);
    EXPECT_EQ(shelfdb("check " + db).exit_code, 0);
    const auto stored = rows_of(shelfdb("export " + db).out);
    ASSERT_EQ(stored.size(), static_cast<size_t>(books + 1));
    for (long i = 0; i < books; ++i) ASSERT_EQ(stored[i + 1][0], "Book " + std::to_string(100000 + i));
}

// A quick import commits once at its end, not every 500 books: each commit rewrites through the
// journal the index leaves its books touched, all over the file. --batch N still commits every N.
// (Each commit raises the change counter `info` shows by one.)
TEST_F(ShelfdbImport, AQuickImportCommitsOnceUnlessToldHowOften) {
    std::string rows = HEADER;
    for (int i = 0; i < 3000; ++i) rows += "book " + std::to_string(100000 + i) + ",author,,,,,,\r\n";
    spill(csv, rows);
    const auto counter_after = [&](const std::string& options) {
        ::unlink(db.c_str());
        const Outcome imported = shelfdb("import " + db + " " + csv + " --quiet" + options);
        EXPECT_EQ(imported.out, "imported 3000 books, truncated 0, refused 0\n") << imported.err;
        const std::string info = shelfdb("info " + db).out;
        const size_t at = info.find("change_counter: ");
        return at == std::string::npos ? -1L : std::stol(info.substr(at + 16));
    };
    const long by_default = counter_after("");
    const long every_500 = counter_after(" --batch 500");
    EXPECT_GE(by_default, 1);
    EXPECT_LE(by_default, 2);  // the create, and the one commit
    EXPECT_EQ(every_500, by_default + 5);
}

// find: any field or one, without regard to case (accented letters too), as list or CSV lines.
TEST_F(ShelfdbImport, FindLooksInTheFieldsWithoutRegardToCase) {
    spill(csv, HEADER + "the children of h\xC3\xBArin,tolkien,j.r.r.,,fantasy,313,,\r\n"
                        "the hobbit,tolkien,,,,310,attic,\r\n"
                        "dune,herbert,frank,,,412,,a classic of sf\r\n");
    ASSERT_EQ(shelfdb("import " + db + " " + csv).exit_code, 0);
    const struct {
        std::string arguments;
        std::vector<std::string> titles;
    } cases[] = {
        {"H\xC3\x9ARIN", {"The Children Of H\xC3\xBArin"}},
        {"tolk", {"The Children Of H\xC3\xBArin", "The Hobbit"}},
        {"tolk --field title", {}},
        {"'OF' --field 1", {"The Children Of H\xC3\xBArin"}},
        {"classic --field comments", {"Dune"}},
        {"31 --field pages", {"The Children Of H\xC3\xBArin", "The Hobbit"}},
        {"attic --field location", {"The Hobbit"}},
    };
    for (const auto& c : cases) {
        const Outcome r = shelfdb("find " + db + " " + c.arguments);
        EXPECT_EQ(r.exit_code, c.titles.empty() ? 1 : 0) << c.arguments;  // as grep: 1 when none matches
        EXPECT_EQ(r.err, "");
        std::vector<std::string> titles;
        for (size_t at = r.out.find('\n') + 1; at < r.out.size(); at = r.out.find('\n', at) + 1) {
            const size_t tab = r.out.find('\t', at);
            titles.push_back(r.out.substr(tab + 1, r.out.find('\t', tab + 1) - tab - 1));
        }
        EXPECT_EQ(titles, c.titles) << c.arguments;
    }
    EXPECT_EQ(shelfdb("find " + db + " dune --csv").out, HEADER + "Dune,Herbert,Frank,,,0412,,A Classic Of Sf\r\n");
    EXPECT_EQ(shelfdb("find " + db + " x --field colour").exit_code, 2);
    EXPECT_EQ(shelfdb("find " + db + " x --field author").exit_code, 2);  // two columns have that word
}

// A report that cannot be written fails the import, whose books are stored all the same.
TEST_F(ShelfdbImport, AReportThatCannotBeWrittenFailsTheImport) {
    std::string rows = HEADER;
    for (int i = 0; i < 300; ++i) rows += "a title of more than forty characters, number " + std::to_string(i) + ",x,,,,,,\r\n";
    rows += "dune,herbert,,,,,,\r\n";
    spill(csv, rows);
    // /dev/full is a Linux device on which writes fail with "no space left", so the report can be
    // opened but not written.
    const Outcome r = shelfdb("import " + db + " " + csv + " --quiet --report /dev/full");
    // Rows were refused as well, which alone would give 3; the failed report takes precedence and
    // makes it 1.
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.out, "imported 1 books, truncated 0, refused 300\n");
    // With --quiet the 300 refusals are not listed here, so the report's failure has to be the
    // whole of the error output.
    EXPECT_EQ(r.err, "shelfdb: import: the report /dev/full was not written whole\n");
    EXPECT_EQ(shelfdb("export " + db).out, HEADER + "Dune,Herbert,,,,0000,,\r\n");
}

}  // namespace
