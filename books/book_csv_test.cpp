/*
 * Checks the conversion of CSV rows to book records and back. The tests hand whole rows to
 * Book_From_Csv and compare the record, the warnings and the error; the last one writes a book
 * out, reads it through the CSV reader and compares bytes. Messages are compared in full, so a
 * change of wording there has to be made here too.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "books/book_csv.h"
#include "books/csv.h"

namespace {

using Fields = std::vector<std::string>;

// Neither cutting nor raw, and overflow_to_comments keeps its default of false: long fields refuse
// the row and texts are normalised.
const BookImportOptions NORMAL{false, false};

}  // namespace

TEST(BookCsv, NormalisesAsTheAddDialog) {
    BookRecord book;
    // The blank before 310 is deliberate: the page check has to drop it and pad the number to
    // "0310".
    const auto r = Book_From_Csv({"the hobbit", "TOLKIEN", "j.r.r.", "allen & unwin", "fantasy", " 310",
                                  "shelf 2", "first edition. signed"},
                                 NORMAL, book);
    EXPECT_FALSE(r.refused) << r.error;
    EXPECT_TRUE(r.warnings.empty());
    EXPECT_STREQ(book.title, "The Hobbit");
    EXPECT_STREQ(book.author_last, "Tolkien");
    EXPECT_STREQ(book.author_first, "J.R.R.");
    EXPECT_STREQ(book.publisher, "Allen & Unwin");
    EXPECT_STREQ(book.pages, "0310");
    EXPECT_STREQ(book.location, "Shelf 2");
    EXPECT_STREQ(book.comments, "First Edition. Signed");

    // Raw mode with the same title: no capitals, and "12" is not padded to four digits.
    const auto raw = Book_From_Csv({"the hobbit", "", "", "", "", "12", "", ""}, {false, true}, book);
    EXPECT_FALSE(raw.refused);
    EXPECT_STREQ(book.title, "the hobbit");
    EXPECT_STREQ(book.pages, "12");
}

TEST(BookCsv, RefusesOrCutsOverLongFields) {
    const std::string title41(41, 'x');
    BookRecord book;
    // A fill no field would have by chance, so that a write by the refused import would show.
    std::memset(&book, 'k', sizeof book);
    const Fields row = {title41, "a", "b", "", "", "", "", ""};
    const auto refused = Book_From_Csv(row, NORMAL, book);
    EXPECT_TRUE(refused.refused);
    EXPECT_EQ(refused.error, "Title: 41 characters, longer than 40");
    EXPECT_EQ(book.author_last[0], 'k');  // a refused row leaves the book alone

    const auto cut = Book_From_Csv(row, {true, false}, book);
    EXPECT_FALSE(cut.refused);
    ASSERT_EQ(cut.warnings.size(), 1u);
    EXPECT_EQ(cut.warnings[0], "Title: 41 characters, cut to 40");
    // 41 letters cut to 40, then capitalised: one "X" and 39 "x".
    EXPECT_EQ(std::string(book.title), "X" + std::string(39, 'x'));
    EXPECT_EQ(book.title[40], 0);

    // Texts of exactly the full width must pass: the limit itself is still allowed.
    const auto whole = Book_From_Csv({std::string(40, 'y'), std::string(15, 'z'), "", "", "",
                                      "", "", std::string(175, 'c')}, NORMAL, book);
    EXPECT_FALSE(whole.refused);
    EXPECT_EQ(std::string(book.title).size(), 40u);
    EXPECT_EQ(std::string(book.comments).size(), 175u);
    // Limits count Windows-1252 bytes, not UTF-8 bytes: 40 e-acutes are 80 UTF-8 bytes.
    std::string accents;
    for (int i = 0; i < 40; ++i) accents += "\xC3\xA9";
    EXPECT_FALSE(Book_From_Csv({accents, "", "", "", "", "", "", ""}, NORMAL, book).refused);
}

TEST(BookCsv, ReportsReplacementsAndBadPageCounts) {
    BookRecord book;
    const auto r = Book_From_Csv({"\xE3\x83\x8E\xE3\x83\xAB\xE3\x82\xA6\xE3\x82\xA7\xE3\x82\xA4 wood",
                                  "murakami", "", "", "", "", "", ""},
                                 NORMAL, book);
    EXPECT_FALSE(r.refused);
    // One warning for the field with a count of 5, not one for each of the five characters.
    ASSERT_EQ(r.warnings.size(), 1u);
    EXPECT_EQ(r.warnings[0], "Title: 5 character(s) Windows-1252 cannot hold became \"?\"");
    EXPECT_STREQ(book.title, "????? Wood");

    // "-10000" shows that a negative number is reported as below 0 whatever its size.
    const struct { const char* pages; const char* error; } bad[] = {
        {"12a", "Total Pages [12a] contains a letter"},
        {"10000", "Total Pages [10000] is above 9999"},
        {"-10000", "Total Pages [-10000] is below 0"},
        {"-5", "Total Pages [-5] is below 0"},
    };
    for (const auto& row : bad) {
        const auto p = Book_From_Csv({"t", "", "", "", "", row.pages, "", ""}, NORMAL, book);
        EXPECT_TRUE(p.refused) << row.pages;
        EXPECT_EQ(p.error, row.error);
    }
    const auto few = Book_From_Csv({"t", "a"}, NORMAL, book);
    EXPECT_TRUE(few.refused);
    EXPECT_EQ(few.error, "2 fields, expected 8");
}

TEST(BookCsv, ExportReadsBackAsStored) {
    // Zero-filled, since the final memcmp also compares the bytes after each text.
    BookRecord book{};
    std::strcpy(book.title, "Caf\xE9, \"Quoted\"");
    std::strcpy(book.author_last, "O'Brien");
    std::strcpy(book.pages, "0042");
    // The line break inside the field must not end the row, and byte 0x80 is the euro sign, three
    // bytes in UTF-8.
    std::strcpy(book.comments, "Two\r\nLines \x80");
    std::string out;
    Book_Csv_Append_Header(out);
    Book_Csv_Append(out, book);
    EXPECT_EQ(out.substr(0, out.find("\r\n")),
              "Title,Author Last,Author First,Publisher,Subject,Total Pages,Location,Comments");

    CsvReader reader = Csv_Open(out);
    Fields fields;
    long line = 0;
    ASSERT_EQ(Csv_Next_Row(reader, fields, line), CSV_ROW);
    EXPECT_TRUE(Book_Csv_Is_Header(fields));
    ASSERT_EQ(Csv_Next_Row(reader, fields, line), CSV_ROW);
    EXPECT_EQ(fields[0], "Caf\xC3\xA9, \"Quoted\"");
    BookRecord back;
    // Raw, as normalising could change the stored texts. ASSERT stops the test here because a
    // refused row would leave `back` unset.
    ASSERT_FALSE(Book_From_Csv(fields, {false, true}, back).refused);
    EXPECT_EQ(std::memcmp(&back, &book, sizeof book), 0);
}
