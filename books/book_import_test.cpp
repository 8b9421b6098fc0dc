// The pieces of an import from another program's file: the column rules, the reading of UTF-8 and
// the other encodings, the delimiter told from the header, and texts kept in the comments.
#include <gtest/gtest.h>

#include <algorithm>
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
        {RULE_ISBN, "=\"0547773749\"", "0547773749"},
        {RULE_ISBN, "[080442957X]", "080442957X"},
        {RULE_ISBN, "978-0-306-40615-7", "9780306406157"},
        {RULE_ISBN, "b4f901a2-7c4d-4f1b-9a2e-1234567890ab", ""},  // a StoryGraph id is no ISBN
        {RULE_BEFORE_PAREN, "Ace (1987), Edition: Reissue", "Ace"},
        {RULE_BEFORE_PAREN, "Penguin, 2003", "Penguin"},
        {RULE_HTML, "<div><p>Ten&nbsp;strangers &amp;<br/>an island.</p>\n</div>", "Ten strangers & an island."},
    };
    for (const auto& c : cases) EXPECT_EQ(Apply_Column_Rule(c.rule, c.in), c.out) << c.in;
}

// Authors as the exports write them, from real books: the first author is filed, the others go to
// the comments; particles stay with the surname and suffixes with the first names.
TEST(BookImport, AuthorsAsPeopleWriteThem) {
    const struct {
        ColumnRule last;  // the LAST rule; FIRST and OTHERS are the two after it
        std::string in, last_name, first_name, others;
    } cases[] = {
        {RULE_LAST_NAME, "Ursula K. Le Guin", "Le Guin", "Ursula K.", ""},
        {RULE_LAST_NAME, "Le Guin, Ursula K.", "Le Guin", "Ursula K.", ""},
        {RULE_LAST_NAME, "Melissa de la Cruz", "de la Cruz", "Melissa", ""},
        {RULE_LAST_NAME, "Walter de la Mare", "de la Mare", "Walter", ""},
        {RULE_LAST_NAME, "John le Carr\xC3\xA9", "le Carr\xC3\xA9", "John", ""},
        {RULE_LAST_NAME, "Chris Van Allsburg", "Van Allsburg", "Chris", ""},
        {RULE_LAST_NAME, "Johann Wolfgang von Goethe", "von Goethe", "Johann Wolfgang", ""},
        {RULE_LAST_NAME, "Ruud van der Rol", "van der Rol", "Ruud", ""},
        {RULE_LAST_NAME, "Lili St. Crow", "St. Crow", "Lili", ""},
        {RULE_LAST_NAME, "W.E.B. Du Bois", "Du Bois", "W.E.B.", ""},
        {RULE_LAST_NAME, "Alaa Al Aswany", "Al Aswany", "Alaa", ""},
        {RULE_LAST_NAME, "Al Franken", "Franken", "Al", ""},  // a first name, not a particle
        {RULE_LAST_NAME, "Kurt Vonnegut Jr.", "Vonnegut", "Kurt Jr.", ""},
        {RULE_LAST_NAME, "Martin Luther King, Jr.", "King", "Martin Luther Jr.", ""},
        {RULE_LAST_NAME, "King, Martin Luther, Jr.", "King", "Martin Luther Jr.", ""},
        {RULE_LAST_NAME, "Andre Dubus III", "Dubus", "Andre III", ""},
        {RULE_LAST_NAME, "Plato", "Plato", "", ""},
        {RULE_LAST_NAME, "Charles Dickens, Ann Patchett", "Dickens", "Charles", "Ann Patchett"},
        {RULE_LAST_NAME, "Pratchett, Terry; Gaiman, Neil", "Pratchett", "Terry", "Gaiman, Neil"},
        {RULE_LAST_NAME, "Terry Pratchett & Neil Gaiman", "Pratchett", "Terry", "Neil Gaiman"},
        {RULE_LAST_NAME, "Douglas Preston and Lincoln Child", "Preston", "Douglas", "Lincoln Child"},
        {RULE_LAST_NAME, "Preston, Douglas and Child, Lincoln", "Preston", "Douglas", "Child, Lincoln"},
        {RULE_LF_LAST, "Garc\xC3\xAD" "a M\xC3\xA1rquez, Gabriel", "Garc\xC3\xAD" "a M\xC3\xA1rquez", "Gabriel", ""},
        {RULE_LF_LAST, "Pratchett, Terry & Gaiman, Neil", "Pratchett", "Terry", "Gaiman, Neil"},
        {RULE_FL_LAST, "Tomas Reyes, Ida Quraishi, Mei Lindqvist", "Reyes", "Tomas", "Ida Quraishi; Mei Lindqvist"},
        {RULE_FL_LAST, "Dickens, Charles", "Dickens", "", "Charles"},  // such a column has no "Last, First"
        {RULE_FL_LAST, "", "", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        const ColumnRule first = static_cast<ColumnRule>(c.last == RULE_LAST_NAME ? RULE_FIRST_NAME : c.last + 1);
        const ColumnRule others = static_cast<ColumnRule>(c.last == RULE_LAST_NAME ? RULE_OTHER_AUTHORS : c.last + 2);
        EXPECT_EQ(Apply_Column_Rule(c.last, c.in), c.last_name);
        EXPECT_EQ(Apply_Column_Rule(first, c.in), c.first_name);
        EXPECT_EQ(Apply_Column_Rule(others, c.in), c.others);
    }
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
    std::string utf8;
    std::vector<ImportTextWarning> warnings;
    // Malformed UTF-8 in a UTF-8 file: a lone byte, an overlong form, a surrogate, a cut sequence.
    // Each byte that does not decode is read in its Windows-1252 meaning, with a warning naming its
    // line and column; nothing else of the file is lost.
    const struct {
        std::string bytes, text, warning;
        long line;
    } bad[] = {
        {"ab\ncd\xE9\xC3\xA9", "ab\ncd\xC3\xA9\xC3\xA9", "column 3: the byte 0xE9 is not UTF-8; read as \"\xC3\xA9\" (Windows-1252)", 2},
        {"\xC0\xAF\xC3\xA9\xC3\xA9", "\xC3\x80\xC2\xAF\xC3\xA9\xC3\xA9", "column 1: the byte 0xC0", 1},
        {"x\xED\xA0\x80\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9", "", "column 2: the byte 0xED", 1},
        {"\xC3\xA9\xC3\xA9x\xE2\x82", "", "column 4: the byte 0xE2", 1},
    };
    for (const auto& b : bad) {
        warnings.clear();
        EXPECT_EQ(Import_Text_To_Utf8(b.bytes, ENCODING_AUTO, utf8, warnings), ENCODING_UTF8) << b.bytes;
        if (!b.text.empty()) {
            EXPECT_EQ(utf8, b.text);
        }
        ASSERT_FALSE(warnings.empty()) << b.bytes;
        EXPECT_EQ(warnings[0].text.substr(0, b.warning.size()), b.warning);
        EXPECT_EQ(warnings[0].line, b.line);
    }
    warnings.clear();
    // auto: a file whose strays outnumber its UTF-8 sequences is Windows-1252 throughout.
    EXPECT_EQ(Import_Text_To_Utf8("R\xE9\x63it, caf\xE9\n", ENCODING_AUTO, utf8, warnings), ENCODING_CP1252);
    EXPECT_EQ(utf8, "R\xC3\xA9\x63it, caf\xC3\xA9\n");
    EXPECT_EQ(Import_Text_To_Utf8("\xF0\x9F\x93\x9A caf\xC3\xA9", ENCODING_AUTO, utf8, warnings), ENCODING_UTF8);
    EXPECT_EQ(utf8, "\xF0\x9F\x93\x9A caf\xC3\xA9");
    EXPECT_EQ(Import_Text_To_Utf8("\x80\x9C\xE9", ENCODING_CP1252, utf8, warnings), ENCODING_CP1252);
    EXPECT_EQ(utf8, "\xE2\x82\xAC\xC5\x93\xC3\xA9");  // € œ é
    EXPECT_EQ(Import_Text_To_Utf8("\xE9", ENCODING_LATIN1, utf8, warnings), ENCODING_LATIN1);
    EXPECT_EQ(utf8, "\xC3\xA9");
    Import_Text_To_Utf8(std::string("\xFF\xFE" "A\0\xE9\0=\xD8\xDA\xDC", 10), ENCODING_AUTO, utf8, warnings);
    EXPECT_EQ(utf8, "A\xC3\xA9\xF0\x9F\x93\x9A");  // UTF-16 after its byte-order mark, a pair included
    EXPECT_TRUE(warnings.empty());
}

// A file read piece by piece is read exactly as the whole of it, wherever the pieces end: inside a
// UTF-8 sequence, a UTF-16 unit or pair, the byte-order mark, or a CRLF.
TEST(BookImport, TextReadInPiecesIsTheTextReadWhole) {
    const struct {
        std::string bytes;
        ImportEncoding encoding;
    } files[] = {
        {"Title\r\ncaf\xC3\xA9 \xF0\x9F\x93\x9A\r\nx\xE9y\n\xE2\x82\xAC\xC3", ENCODING_AUTO},
        {"ab\ncd\xE9\xC3\xA9\xC0\xAF\xED\xA0\x80\xE2\x82", ENCODING_UTF8},
        {"R\xE9\x63it, caf\xE9\n\x80\x9C", ENCODING_AUTO},
        {"\x80\x9C\xE9\r\n", ENCODING_CP1252},
        {"\xE9\xFF", ENCODING_LATIN1},
        {std::string("\xFF\xFE" "A\0\xE9\0=\xD8\xDA\xDC\x00\xD8" "B\0\x00\xDC!", 18), ENCODING_AUTO},
        {std::string("\xFE\xFF\0A\xD8=\xDC\xDA\xD8\0\0", 11), ENCODING_UTF8},
        {"\xFF", ENCODING_AUTO},
        {"", ENCODING_AUTO},
    };
    for (const auto& f : files) {
        std::string whole;
        std::vector<ImportTextWarning> whole_warnings;
        const ImportEncoding whole_as = Import_Text_To_Utf8(f.bytes, f.encoding, whole, whole_warnings);
        for (size_t piece : {1, 2, 3, 5, 4096}) {
            SCOPED_TRACE(testing::Message() << "file " << (&f - files) << ", pieces of " << piece);
            ImportTextDecoder decoder(f.encoding);
            for (size_t at = 0; at < f.bytes.size() || at == 0; at += piece) {
                const size_t n = std::min(piece, f.bytes.size() - at);
                decoder.scan(f.bytes.data() + at, n, at + n >= f.bytes.size());
                if (f.bytes.empty()) break;
            }
            std::vector<ImportTextWarning> warnings;
            EXPECT_EQ(decoder.resolve(warnings), whole_as);
            std::string text;
            for (size_t at = 0; at < f.bytes.size(); at += piece) {
                const size_t n = std::min(piece, f.bytes.size() - at);
                decoder.decode(f.bytes.data() + at, n, at + n >= f.bytes.size(), text);
            }
            EXPECT_EQ(text, whole);
            ASSERT_EQ(warnings.size(), whole_warnings.size());
            for (size_t w = 0; w < warnings.size(); ++w) {
                EXPECT_EQ(warnings[w].line, whole_warnings[w].line);
                EXPECT_EQ(warnings[w].text, whole_warnings[w].text);
            }
        }
    }
}

// Letters outside Windows-1252 are written as the Latin letters they are made from; the others
// stay for the conversion to make "?".
TEST(BookImport, LettersOutsideTheCharacterSetKeepTheirLatinForm) {
    const struct {
        std::string in, out;
        int count;
    } cases[] = {
        {"Sh\xC5\x8Dgun", "Shogun", 1},                                   // ō
        {"\xC5\x81\xC3\xB3\x64\xC5\xBA", "L\xC3\xB3\x64z", 2},            // Łódź: ó is kept
        {"\xC7\x96", "\xC3\xBC", 1},                                      // ǖ: ü is in the set
        {"Nguy\xE1\xBB\x85n", "Nguy\xC3\xAAn", 1},                         // ễ as ê
        {"1914\xE2\x80\x91" "18", "1914-18", 1},                          // a non-breaking hyphen
        {"\xE3\x83\x8E\xE3\x83\xAB", "\xE3\x83\x8E\xE3\x83\xAB", 0},      // no Latin form
        {"caf\xC3\xA9 \xE2\x80\x94 \xC5\x92uvre", "caf\xC3\xA9 \xE2\x80\x94 \xC5\x92uvre", 0},  // all in the set
    };
    for (const auto& c : cases) {
        int count = -1;
        EXPECT_EQ(Transliterate_For_1252(c.in, count), c.out) << c.in;
        EXPECT_EQ(count, c.count) << c.in;
    }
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
    EXPECT_STREQ(book.publisher, "Houghton");  // cut after its last whole word
    EXPECT_STREQ(book.comments, "Title: The Lord Of The Rings: The Fellowship Of The Ring; Publisher: Houghton "
                                "Mifflin Harcourt; Isbn 1");
    // Comments that then exceed their field are cut too: the row is still stored.
    const auto full = Book_From_Csv({title, "", "", "", "", "", "", std::string(170, 'c')}, options, book);
    ASSERT_FALSE(full.refused);
    EXPECT_EQ(std::string(book.comments).size(), 175u);
    EXPECT_EQ(std::string(book.comments).substr(0, 7), "Title: ");
}

}  // namespace
