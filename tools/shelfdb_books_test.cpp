// shelfdb's book commands as a user runs them: import a CSV, export and list it, check the books.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "books/book_csv.h"
#include "books/book_record.h"
#include "books/csv.h"
#include "engine/ix.h"
#include "tools/shelfdb_books.h"
#include "tools/shelfdb_fixture.h"

namespace {

using shelfdb_test::Outcome;
using shelfdb_test::slurp;
using shelfdb_test::spill;

// SHELFLOG_TEST_DATA has to expand to a string naming the directory of the test data; the file
// name is appended to it.
const std::string EXCERPT = std::string(SHELFLOG_TEST_DATA) + "/goodbooks-excerpt.csv";
using shelfdb_test::HEADER;

class ShelfdbBooks : public shelfdb_test::Shelfdb {
protected:
    void SetUp() override {
        // The base set-up comes first because the CSV path on the next line is built from prefix.
        Shelfdb::SetUp();
        csv = prefix + ".csv";
    }
    std::string csv;
};

// The books of a CSV as the importer normalises them, in file order.
std::vector<BookRecord> normalised(const std::string& text, BookImportOptions options) {
    std::vector<BookRecord> books;
    CsvReader reader = Csv_Open(text);
    std::vector<std::string> fields;
    long line = 0;
    // Reads the header row and drops it; otherwise it would go through Book_From_Csv as if it were
    // a book.
    Csv_Next_Row(reader, fields, line);
    // Any result other than CSV_ROW ends the loop, a parse failure as much as the end of the text,
    // so a caller has to check how many books came back.
    while (Csv_Next_Row(reader, fields, line) == CSV_ROW) {
        BookRecord book;
        // Refused rows are left out without a message, which keeps the list equal to what an
        // import with the same options stores.
        if (!Book_From_Csv(fields, options, book).refused) books.push_back(book);
    }
    return books;
}

// The export of `books` in the order of key `key`: equal keys keep file (record-number) order.
std::string exported(std::vector<BookRecord> books, int key) {
    // The sort must be stable: books with equal keys have to stay in file order, the order in
    // which import numbers them, and std::sort could swap them.
    std::stable_sort(books.begin(), books.end(), [key](const BookRecord& a, const BookRecord& b) {
        // Keys count from 1 and fields from 0, so KEY_TITLE, index 1, reads field 0. strcmp puts
        // bytes above 0x7F after ASCII.
        return std::strcmp(Book_Field(&a, key - 1), Book_Field(&b, key - 1)) < 0;  // unsigned bytes
    });
    std::string out;
    Book_Csv_Append_Header(out);
    for (const BookRecord& b : books) Book_Csv_Append(out, b);
    return out;
}

// Overlapping matches count too, since the search resumes one character after each hit: "aa"
// occurs twice in "aaa".
size_t count(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

}  // namespace

// Imports the excerpt, then works out the expected export independently from the same CSV with
// normalised() and exported(), so the catalogue's order is checked against a plain stable sort. A
// second import into the same catalogue then has to double the books.
TEST_F(ShelfdbBooks, RealBooksComeBackInKeyOrder) {
    const std::string report = prefix + ".txt";
    const Outcome imported = shelfdb("import " + db + " " + EXCERPT + " --truncate --report " + report);
    EXPECT_EQ(imported.exit_code, 0) << imported.err;
    EXPECT_EQ(imported.out, "imported 295 books, truncated 81, refused 0\n");
    EXPECT_NE(imported.err.find(EXCERPT + " line 3: warning: Title: 56 characters, cut to 40\n"), std::string::npos)
        << imported.err;
    // Standard error shows the first ten problems; the report holds every one.
    EXPECT_EQ(count(imported.err, "\n"), 11u) << imported.err;
    // More than twenty hits for a single kind of warning show that the report goes on past the ten
    // problems printed on standard error.
    EXPECT_GT(count(slurp(report), "Windows-1252 cannot hold became \"?\""), 20u);
    EXPECT_NE(slurp(report).find(EXCERPT + " line 3: warning: Title: 56 characters, cut to 40\n"), std::string::npos);

    // These options have to match the import above; with others, the cut or normalised texts would
    // differ from the exported ones.
    const std::vector<BookRecord> books = normalised(slurp(EXCERPT), {true, false});
    ASSERT_EQ(books.size(), 295u);
    for (const int key : {KEY_TITLE, KEY_AUTHOR_LAST}) {
        const Outcome out = shelfdb("export " + db + " --key " + std::to_string(key));
        EXPECT_EQ(out.exit_code, 0) << out.err;
        EXPECT_EQ(out.out, exported(books, key)) << "key " << key;
    }
    // Without --key the export is in title order.
    EXPECT_EQ(shelfdb("export " + db).out, exported(books, KEY_TITLE));

    const Outcome checked = shelfdb("check " + db);
    EXPECT_EQ(checked.exit_code, 0);
    // The leading space keeps a count such as 1295 from matching, and the newline straight after
    // "books" rules out the note on stale counts that check would append there.
    EXPECT_NE(checked.out.find(" 295 records, 295 books\n"), std::string::npos) << checked.out;

    // Importing again adds every book a second time: titles may repeat.
    EXPECT_EQ(shelfdb("import " + db + " " + EXCERPT + " --truncate").out,
              "imported 295 books, truncated 81, refused 0\n");
    const Outcome listed = shelfdb("list " + db + " --key 2");
    EXPECT_EQ(listed.exit_code, 0);
    // One heading line plus 590 books, 295 from each import, makes 591 lines.
    EXPECT_EQ(count(listed.out, "\n"), 1u + 2 * 295);
    // rfind with position 0 looks only at the start of the text, so this tests a prefix.
    EXPECT_EQ(listed.out.rfind("Record\tTitle\tAuthor Last\t", 0), 0u);
}

TEST_F(ShelfdbBooks, RowsThatDoNotFitAreRefusedAndNamed) {
    spill(csv, HEADER +
                   "the hobbit,tolkien,j.r.r.,,fantasy,310,,\r\n"
                   "An Extraordinarily Long Title Of Forty One,x,y,,,,,\r\n"
                   "paged,x,y,,,12a,,\r\n"
                   "too many,x,y,,,10000,,\r\n"
                   "\"multi\r\nline\",\"Name, With Comma\",y,,,,,\"a \"\"quoted\"\" note\"\r\n"
                   "short,row\r\n"
                   "\xE6\x97\xA5\xE6\x9C\xAC,x,y,,,,,\r\n"
                   ",nobody,y,,,,,a note\r\n"
                   "\"   \",blank,,,,,,\r\n");
    const Outcome r = shelfdb("import " + db + " " + csv + " --strict");
    // Exit status 3 goes with refused rows even though other books were stored; rows that are only
    // cut or warned about leave it at 0.
    EXPECT_EQ(r.exit_code, 3);
    EXPECT_EQ(r.out, "imported 2 books, truncated 0, refused 7\n");
    const std::string at = "shelfdb: " + csv + " line ";
    EXPECT_EQ(r.err,
              at + "3: refused: Title: 42 characters, longer than 40\n" +
              at + "4: refused: Total Pages [12a] contains a letter\n" +
              at + "5: refused: Total Pages [10000] is above 9999\n" +
              at + "6: refused: Author Last: 16 characters, longer than 15\n" +
              at + "8: refused: 2 fields, the header has 8\n" +
              at + "9: warning: Title: 2 character(s) Windows-1252 cannot hold became \"?\"\n" +
              at + "10: refused: Title is empty; every book needs one\n" +
              at + "11: refused: Title is empty; every book needs one\n" +
              "shelfdb: 2 rows refused for a text longer than its field; without --strict they are stored, the "
              "text cut after a word and kept whole in the comments\n");
    EXPECT_EQ(shelfdb("export " + db).out, HEADER +
                                              "??,X,Y,,,0000,,\r\n"
                                              "The Hobbit,Tolkien,J.R.R.,,Fantasy,0310,,\r\n");
    // By default they are: cut after a word, the whole text in the comments.
    std::remove(db.c_str());
    const Outcome kept = shelfdb("import " + db + " " + csv);
    EXPECT_EQ(kept.exit_code, 3);
    EXPECT_EQ(kept.out, "imported 4 books, truncated 2, refused 5\n");
    // "Name, With Comma" has 16 characters for a field of 15 and is cut back to "Name, With". The
    // whole text goes in front of the row's own note, separated by a semicolon.
    EXPECT_EQ(shelfdb("export " + db).out,
              HEADER + "??,X,Y,,,0000,,\r\n"
                       "An Extraordinarily Long Title Of Forty,X,Y,,,0000,,Title: An Extraordinarily Long Title Of Forty One\r\n"
                       "\"Multi\r\nline\",\"Name, With\",Y,,,0000,,\"Author Last: Name, With Comma; A \"\"quoted\"\" Note\"\r\n"
                       "The Hobbit,Tolkien,J.R.R.,,Fantasy,0310,,\r\n");

    // --raw stores the text as given; --truncate cuts instead of refusing.
    std::remove(db.c_str());
    spill(csv, HEADER + "the hobbit,tolkien,,,,12a,,\r\nAn Extraordinarily Long Title Of Forty One,,,,,,,\r\n");
    const Outcome raw = shelfdb("import " + db + " " + csv + " --raw --truncate");
    EXPECT_EQ(raw.exit_code, 0) << raw.err;
    // Raw text skips the page check and the padding, so 12a is stored and an empty count stays
    // empty. --truncate cuts the 42-character title at exactly 40, in the middle of "One", and
    // adds nothing to the comments. Lower-case "the" sorts after "An".
    EXPECT_EQ(shelfdb("export " + db).out, HEADER +
                                              "An Extraordinarily Long Title Of Forty O,,,,,,,\r\n"
                                              "the hobbit,tolkien,,,,12a,,\r\n");
}

TEST_F(ShelfdbBooks, BadInputFailsAndNamesItsCause) {
    spill(csv, "Name,Writer\r\nx,y\r\n");
    const Outcome header = shelfdb("import " + db + " " + csv);
    EXPECT_EQ(header.exit_code, 1);
    EXPECT_EQ(header.err, "shelfdb: " + csv + " line 1: the header is none that import knows: its columns are "
                          "\"Name\", \"Writer\"; import knows shelflog (Title, Author Last); goodreads (Book Id, "
                          "Author l-f); librarything (Title, Primary Author|AUTHOR (last, first)); calibre (title, author_sort); tellico "
                          "(Title, Author, ISBN#); gcstar (Title, Authors, Publication); storygraph (Title, Authors, "
                          "ISBN/UID); libib (item_type, title, creators); name the program with --from or the columns "
                          "with --map\n");
    EXPECT_EQ(slurp(db), "");                      // no catalogue made for nothing
    const Outcome missing = shelfdb("import " + db + " " + prefix + ".none");
    EXPECT_EQ(missing.exit_code, 1);
    spill(db, "Title,Author Last,Author First,Publisher\r\n");
    // The CSV now has a header that import knows, so the failure that follows can come only from
    // the catalogue file.
    spill(csv, HEADER + "x,y,z,,,,,\r\n");
    const Outcome not_db = shelfdb("import " + db + " " + csv);
    EXPECT_EQ(not_db.exit_code, 4);
    EXPECT_EQ(not_db.err, "shelfdb: open " + db + ": not a catalogue\n");
    // Export has no key 8, though find accepts 8 for the comments. The file is still no catalogue,
    // so status 2 rather than 4 shows that options are checked before it is opened.
    EXPECT_EQ(shelfdb("export " + db + " --key 8").exit_code, 2);
    EXPECT_EQ(shelfdb("list " + db + " --bogus").exit_code, 2);
}

// Damage made through the engine itself, one kind at a time, is named by check.
TEST_F(ShelfdbBooks, CheckNamesTheFirstBookInconsistency) {
    spill(csv, HEADER + "dune,herbert,frank,,,,,\r\nemma,austen,jane,,,,,\r\n");
    // Import numbers the books in file order: Dune is record 1 and Emma record 2. Each case
    // removes or adds one index entry and gives the exact problem check has to print.
    const struct { const char* what; int16_t index; const char* key; int32_t record; bool remove;
                   const char* problem; } damage[] = {
        {"key gone", KEY_AUTHOR_LAST, "Austen", 2, true, "book 2: its Author Last [Austen] has no entry in index 2"},
        {"key of no book", KEY_SUBJECT, "Ghost", 7, false, "index 5: the entry [Ghost] names record 7, which has no book"},
        {"key not the field", KEY_TITLE, "Other", 1, false, "index 1: the entry [Other] of book 1 is not its Title"},
        {"free number in use", RF_FREE_INDEX, "", 1, false, "free number 1 is in use"},
    };
    for (const auto& d : damage) {
        // Each case starts from a fresh catalogue, because check reports only the first
        // inconsistency and damage left from an earlier case could hide the new one.
        std::remove(db.c_str());
        ASSERT_EQ(shelfdb("import " + db + " " + csv).exit_code, 0);
        RecordFile file{};
        char work[BOOK_WORK_BUFFER_SIZE];
        ASSERT_EQ(rf_open(&file, db.c_str(), work, sizeof work), RF_OK);  // to damage it
        char key[40];
        std::strcpy(key, d.key);
        // The op_ fields are the arguments of the engine call below: index, key and record pick
        // the entry, which carries no data.
        file.op_index = d.index;
        file.op_key = key;
        file.op_record = d.record;
        file.op_data = nullptr;
        file.op_data_size = 0;
        ASSERT_EQ(d.remove ? ix_remove_key(&file) : ix_store(&file, IX_INSERT_UNLESS_PRESENT), RF_OK) << d.what;
        ASSERT_EQ(rf_close(&file), RF_OK);
        const Outcome r = shelfdb("check " + db);
        EXPECT_EQ(r.exit_code, 1) << d.what;
        EXPECT_EQ(r.out, std::string("damaged: ") + d.problem + "\n") << d.what;
    }
    std::remove(db.c_str());
    ASSERT_EQ(shelfdb("import " + db + " " + csv).exit_code, 0);
    RecordFile file{};
    char work[BOOK_WORK_BUFFER_SIZE];
    ASSERT_EQ(rf_open(&file, db.c_str(), work, sizeof work), RF_OK);
    // Book 2 exists, so the next number to hand out has to be at least 3; with 2 stored here, a
    // new book would get a number already in use.
    file.next_record = 2;
    // Marks the header as changed so that rf_close writes it; an unchanged file is closed without
    // writing.
    file.header_dirty = 1;
    ASSERT_EQ(rf_close(&file), RF_OK);
    EXPECT_EQ(shelfdb("check " + db).out, "damaged: next_record 2 is not above book 2\n");

    // A record count stored with the header that the tree does not bear out: a cache gone stale,
    // said, no damage; it is put right by the next change.
    std::remove(db.c_str());
    ASSERT_EQ(shelfdb("import " + db + " " + csv).exit_code, 0);
    ASSERT_EQ(rf_open(&file, db.c_str(), work, sizeof work), RF_OK);
    // Only two titles are in the index, so a stored count of 3 disagrees with the tree while the
    // books themselves stay consistent.
    file.index_count[KEY_TITLE] = 3;
    file.header_dirty = 1;
    ASSERT_EQ(rf_close(&file), RF_OK);
    const Outcome r = shelfdb("check " + db);
    EXPECT_EQ(r.exit_code, 0);
    // Compares only from the semicolon on, leaving out the block and entry counts. With no
    // semicolon, substr throws and the test fails.
    EXPECT_EQ(r.out.substr(r.out.find(';')), "; stored counts stale (repaired at the next change)\n") << r.out;
    ASSERT_EQ(rf_open(&file, db.c_str(), work, sizeof work), RF_OK);
    // This local hides the helper count() for the rest of the test.
    int32_t count = 0;
    EXPECT_EQ(rf_count(&file, KEY_TITLE, &count), RF_OK);
    EXPECT_EQ(count, 3);  // the stored count answers without a walk ...
    // Positions count from 0, so two titles have positions 0 and 1. Position 2 would exist if the
    // stored 3 were right; looking for it runs off the end and corrects the count in memory.
    EXPECT_EQ(rf_position(&file, KEY_TITLE, 2), RF_NOT_FOUND);
    EXPECT_EQ(rf_count(&file, KEY_TITLE, &count), RF_OK);
    EXPECT_EQ(count, 2);  // ... until a walk finds it stale
    ASSERT_EQ(rf_begin_batch(&file), RF_OK);  // any commit stores the counts again
    file.header_dirty = 1;
    ASSERT_EQ(rf_end_batch(&file), RF_OK);
    ASSERT_EQ(rf_close(&file), RF_OK);
    // The corrected count reached the file with the batch, so check no longer mentions stale
    // counts.
    EXPECT_EQ(shelfdb("check " + db).out.find("stale"), std::string::npos);
}
