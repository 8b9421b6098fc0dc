// The pieces of an import from another program's file: the column rules, the reading of UTF-8 and
// the other encodings, the delimiter told from the header, and texts kept in the comments.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "books/book_csv.h"
#include "books/book_import.h"
#include "books/csv.h"
#include "books/import_text.h"

namespace {

TEST(BookImport, ColumnRules) {
    const struct {
        ColumnRule rule;
        std::string in, out;
    } cases[] = {
        {RULE_LAST_NAME, "Tolkien, J.R.R.", "Tolkien"},
        {RULE_FIRST_NAME, "Tolkien, J.R.R.", "J.R.R."},
        {RULE_LAST_NAME, "Ursula K. Le Guin", "Guin"},  // without a comma the last word is the last name
        {RULE_FIRST_NAME, "Ursula K. Le Guin", "Ursula K. Le"},
        {RULE_LAST_NAME, "Pratchett, Terry & Gaiman, Neil", "Pratchett"},
        {RULE_FIRST_NAME, "Terry Pratchett & Neil Gaiman", "Terry"},
        {RULE_LAST_NAME, "Plato", "Plato"},
        {RULE_FIRST_NAME, "Plato", ""},
        {RULE_ISBN, "=\"0547773749\"", "0547773749"},
        {RULE_ISBN, "[080442957X]", "080442957X"},
        {RULE_BEFORE_PAREN, "Ace (1987), Edition: Reissue", "Ace"},
        {RULE_BEFORE_PAREN, "Penguin, 2003", "Penguin"},
        {RULE_HTML, "<div><p>Ten&nbsp;strangers &amp;<br/>an island.</p>\n</div>", "Ten strangers & an island."},
    };
    for (const auto& c : cases) EXPECT_EQ(Apply_Column_Rule(c.rule, c.in), c.out) << c.in;
}

TEST(BookImport, PresetsAreDetectedFromTheirHeaders) {
    const struct {
        std::vector<std::string> header;
        bool known;
        BookSource source;
    } cases[] = {
        {{"Title", "Author Last", "Author First"}, true, SOURCE_SHELFLOG},
        {{"Book Id", "Title", "Author", "Author l-f"}, true, SOURCE_GOODREADS},
        {{"Book Id", "Title", "Primary Author", "Tags"}, true, SOURCE_LIBRARYTHING},
        {{" AUTHOR_SORT ", "title"}, true, SOURCE_CALIBRE},  // names compare without case and blanks
        {{"Title", "Author"}, false, SOURCE_SHELFLOG},
    };
    for (const auto& c : cases) {
        BookSource source = SOURCE_MAP;
        EXPECT_EQ(Book_Source_Detect(c.header, source), c.known) << c.header[0];
        if (c.known) {
            EXPECT_EQ(source, c.source) << c.header[0];
        }
    }
    ImportPlan plan;
    std::string error;
    EXPECT_FALSE(Import_Plan_For(SOURCE_GOODREADS, {"Author l-f", "ISBN"}, plan, error));
    EXPECT_EQ(error, "the header has no column \"Title\" of a Goodreads export");
    // Our own columns each have a place: one by another name is not dropped, it is refused.
    EXPECT_FALSE(Import_Plan_For(SOURCE_SHELFLOG, {"Title", "Author Last", "Pages", ""}, plan, error));
    EXPECT_EQ(error, "the column \"Pages\" is none of a SHELFLog export (Title, Author Last, Author First, "
                     "Publisher, Subject, Total Pages, Location, Comments); name the columns with --map");
    EXPECT_TRUE(Import_Plan_For(SOURCE_SHELFLOG, {" title ", "Author Last", "Total Pages", ""}, plan, error)) << error;
}

TEST(BookImport, TextsAreReadAsTheirEncodingSays) {
    std::string utf8, error;
    // Malformed UTF-8: a lone continuation byte, an overlong form, a surrogate, a cut sequence.
    const struct {
        std::string bytes, error;
    } bad[] = {
        {"ab\ncd\x80", "line 2, byte 3 of the line is 0x80"},
        {"\xC0\xAF", "line 1, byte 1 of the line is 0xC0"},
        {"x\xED\xA0\x80", "line 1, byte 2 of the line is 0xED"},
        {"x\xE2\x82", "line 1, byte 2 of the line is 0xE2"},
    };
    for (const auto& b : bad) {
        EXPECT_FALSE(Import_Text_To_Utf8(b.bytes, ENCODING_UTF8, utf8, error));
        EXPECT_NE(error.find(b.error), std::string::npos) << error;
    }
    ASSERT_TRUE(Import_Text_To_Utf8("\xF0\x9F\x93\x9A caf\xC3\xA9", ENCODING_UTF8, utf8, error));
    EXPECT_EQ(utf8, "\xF0\x9F\x93\x9A caf\xC3\xA9");
    ASSERT_TRUE(Import_Text_To_Utf8("\x80\x9C\xE9", ENCODING_CP1252, utf8, error));
    EXPECT_EQ(utf8, "\xE2\x82\xAC\xC5\x93\xC3\xA9");  // € œ é
    ASSERT_TRUE(Import_Text_To_Utf8("\xE9", ENCODING_LATIN1, utf8, error));
    EXPECT_EQ(utf8, "\xC3\xA9");
    ASSERT_TRUE(Import_Text_To_Utf8(std::string("\xFF\xFE" "A\0\xE9\0=\xD8\xDA\xDC", 10), ENCODING_UTF8, utf8, error));
    EXPECT_EQ(utf8, "A\xC3\xA9\xF0\x9F\x93\x9A");  // UTF-16 after its byte-order mark, a pair included
}

TEST(BookImport, DelimiterAndBareQuotes) {
    EXPECT_EQ(Csv_Guess_Delimiter("Title\tAuthor\tNotes\r\na,b,c\r\n"), '\t');
    EXPECT_EQ(Csv_Guess_Delimiter("Title;Author;\"x,y,z\"\r\n"), ';');
    EXPECT_EQ(Csv_Guess_Delimiter("Title\r\n"), ',');
    const std::string text = "a\tsaid \"hi\"\t\"q\tt\"\r\n";
    CsvReader reader = Csv_Open(text, '\t');
    std::vector<std::string> fields;
    long line = 0;
    ASSERT_EQ(Csv_Next_Row(reader, fields, line), CSV_ROW);
    EXPECT_EQ(fields, (std::vector<std::string>{"a", "said \"hi\"", "q\tt"}));
}

TEST(BookImport, OverflowKeepsTheWholeTextInTheComments) {
    BookImportOptions options{false, false};
    options.overflow_to_comments = true;
    BookRecord book;
    const std::string title = "the lord of the rings: the fellowship of the ring";
    const auto r = Book_From_Csv({title, "tolkien", "", "houghton mifflin harcourt", "", "", "", "isbn 1"}, options, book);
    ASSERT_FALSE(r.refused);
    EXPECT_TRUE(r.truncated);
    EXPECT_STREQ(book.title, "The Lord Of The Rings: The Fellowship Of");  // cut between two words, no blank
    EXPECT_STREQ(book.publisher, "Houghton Miffli");
    EXPECT_STREQ(book.comments, "Title: The Lord Of The Rings: The Fellowship Of The Ring; Publisher: Houghton "
                                "Mifflin Harcourt; Isbn 1");
    // Comments that then exceed their field are cut too: the row is still stored.
    const auto full = Book_From_Csv({title, "", "", "", "", "", "", std::string(170, 'c')}, options, book);
    ASSERT_FALSE(full.refused);
    EXPECT_EQ(std::string(book.comments).size(), 175u);
    EXPECT_EQ(std::string(book.comments).substr(0, 7), "Title: ");
}

}  // namespace
