// The complete report printed to PDF: five lines per book with every field, pages of (L - 5) / 8
// books.
#include <unistd.h>

#include "features/reports_fixture.h"

namespace {

class CompleteReportTest : public ReportTest {};

TEST_F(CompleteReportTest, EveryBookIsAFiveLineBlockInTitleOrderWithEmptyFieldsLeftBlank) {
    add(TestBook{"Zoo Stories", "Adams", "Bea", "Macmillan", "Zoology", "1200", "Box 3", "A gift from Ann, 1999"});
    add(TestBook{"", "", "", "", "", "0000", "", ""});   // empty fields print as nothing after the colon
    add(TestBook{"Middle Title", "Zeller", "Anna", "Bantam", "History", "0012", "Attic", ""});
    // A catalogue's name may be as long as a name can be typed (127 characters): on a page too narrow
    // for it the title line shows its end, inside the page.
    name = std::string(100, 'd') + "/" + std::string(22, 'n') + ".db";
    ASSERT_EQ(print(REPORT_COMPLETE), 1);
    EXPECT_TRUE(msgbox_history().empty());   // no grid question

    const PrintedJob& job = the_job();
    EXPECT_EQ(job.document, "ShelfLog Report");
    ASSERT_EQ(job.pages.size(), 1u);
    EXPECT_TRUE(job.unended.empty());
    const int P = job.metrics.height + job.metrics.external_leading, L = job.page_height / P - 2;
    const size_t columns = static_cast<size_t>(job.page_width / job.metrics.ave_char_width);
    const std::string label = title_line("");
    ASSERT_GT(label.size() + name.size(), columns);
    const std::string shown = label + "..." + name.substr(name.size() - (columns - label.size() - 3));
    const std::vector<DrawOp> texts = texts_of(job.pages[0]);
    struct Line {
        int line;
        std::string text;
    };
    const std::vector<Line> expected = {
        {0, shown},
        {2, "  TITLE : "},
        {3, "  FIRST :     LAST : "},
        {4, "  PUBLISHER :     SUBJECT : "},
        {5, "  PAGES : 0000    LOCATION : "},
        {6, "  COMMENTS : "},
        {10, "  TITLE : Middle Title"},
        {11, "  FIRST : Anna    LAST : Zeller"},
        {12, "  PUBLISHER : Bantam    SUBJECT : History"},
        {13, "  PAGES : 0012    LOCATION : Attic"},
        {14, "  COMMENTS : "},
        {18, "  TITLE : Zoo Stories"},
        {19, "  FIRST : Bea    LAST : Adams"},
        {20, "  PUBLISHER : Macmillan    SUBJECT : Zoology"},
        {21, "  PAGES : 1200    LOCATION : Box 3"},
        {22, "  COMMENTS : A gift from Ann, 1999"},
        {L - 1, footer(1)},
    };
    ASSERT_EQ(texts.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(texts[i].text, expected[i].text);
        EXPECT_EQ(std::make_pair(texts[i].x1, texts[i].y1), std::make_pair(0, expected[i].line * P)) << expected[i].text;
    }
    EXPECT_EQ(lines_in(job.pages[0]), 0);

    const std::vector<std::string> pages = pdf_pages_text(pdf);
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_TRUE(in_order(pages[0], {"File : ...ddd", "d/nnnnnnnnnnnnnnnnnnnnnn.db", "TITLE :", "PAGES : 0000", "Middle Title", "Anna", "Zeller", "Bantam",
                                    "History", "0012", "Attic", "Zoo Stories", "A gift from Ann, 1999", "Page - 1"}))
        << pages[0];
}

TEST_F(CompleteReportTest, APageHoldsLMinusFiveOverEightBooksWithItsFooterOnLineB) {
    const ReportPage page = printer_page(ReportPitch::Complete);
    const int per_page = (page.lines - 5) / 8;
    const int footer_line = 8 * per_page + 2;
    ASSERT_GT(per_page, 2);
    struct Case {
        int books;
        int pages;
    };
    // Books that fill the last page exactly end the report with it: no page for a footer alone.
    for (const Case& c : {Case{per_page, 1}, Case{2 * per_page + 1, 3}}) {
        SCOPED_TRACE(c.books);
        ASSERT_NO_FATAL_FAILURE(recreate_with(c.books));
        ASSERT_EQ(print(REPORT_COMPLETE), 1);
        const PrintedJob& job = the_job();
        ASSERT_EQ(static_cast<int>(job.pages.size()), c.pages);
        EXPECT_EQ(pdf_page_count(pdf), c.pages);
        int book = 1;
        for (int p = 0; p < c.pages; ++p) {
            const std::vector<DrawOp> texts = texts_of(job.pages[static_cast<size_t>(p)]);
            const int on_page = p == c.pages - 1 ? c.books - per_page * p : per_page;
            ASSERT_EQ(static_cast<int>(texts.size()), 1 + 5 * on_page + 1) << "page " << p + 1;
            EXPECT_EQ(texts[0].text, title_line("books.db"));
            for (int i = 0; i < on_page; ++i, ++book) {
                char title[32];
                std::snprintf(title, sizeof title, "  TITLE : Book %04d", book);
                EXPECT_EQ(texts[static_cast<size_t>(1 + 5 * i)].text, title);
                EXPECT_EQ(texts[static_cast<size_t>(1 + 5 * i)].y1, (2 + 8 * i) * page.pitch);
            }
            EXPECT_EQ(texts.back().text, footer(p + 1));
            EXPECT_EQ(texts.back().y1, (on_page == per_page ? footer_line : page.lines - 1) * page.pitch);
        }
        EXPECT_EQ(book, c.books + 1);
    }
}

// A comment as long as a comment can be, in words or in one piece, wraps onto the lines below its
// label inside the page; the next book follows three empty lines after its last line.
TEST_F(CompleteReportTest, ALongCommentWrapsInsideThePageWithNothingLost) {
    std::string words;
    for (int i = 1; words.size() < 170; ++i) words += (words.empty() ? "" : " ") + std::string("word") + std::to_string(i);
    words.resize(175, 'x');
    const std::string piece(175, 'q');
    add(TestBook{"A Wordy One", "Adams", "Bea", "Pub", "Subj", "0100", "Shelf", words});
    add(TestBook{"B Solid One", "Bauer", "Cy", "Pub", "Subj", "0200", "Shelf", piece});
    add(TestBook{"C Short One", "Cole", "Di", "Pub", "Subj", "0300", "Shelf", "short"});
    ASSERT_EQ(print(REPORT_COMPLETE), 1);
    const PrintedJob& job = the_job();
    ASSERT_EQ(job.pages.size(), 1u);
    const int P = job.metrics.height + job.metrics.external_leading, W = job.metrics.ave_char_width;
    const size_t columns = static_cast<size_t>(job.page_width / W);
    ASSERT_LT(columns, std::string("  COMMENTS : ").size() + 175);   // the page is narrower than a full comment

    const std::vector<DrawOp> texts = texts_of(job.pages[0]);
    const std::string indent(13, ' ');   // below the first character after "  COMMENTS : "
    size_t t = 1;
    int line = 2;
    for (const std::string& comment : {words, piece, std::string("short")}) {
        SCOPED_TRACE(comment.substr(0, 10));
        ASSERT_LT(t + 4, texts.size());
        t += 4;   // title, names, publisher and subject, pages and location
        line += 4;
        ASSERT_EQ(texts[t].text.rfind("  COMMENTS : ", 0), 0u) << texts[t].text;
        std::string joined = texts[t].text.substr(13);
        int lines = 1;
        for (++t; t + 1 < texts.size() && texts[t].text.rfind(indent, 0) == 0; ++t, ++lines) {
            EXPECT_EQ(texts[t].y1, (line + lines) * P);
            const std::string part = texts[t].text.substr(13);
            // A comment in words is cut at a blank (dropped); one piece is cut where the line ends.
            joined += (comment == piece ? "" : " ") + part;
        }
        for (size_t i = t - static_cast<size_t>(lines); i < t; ++i) {
            EXPECT_LE(texts[i].text.size(), columns) << texts[i].text;
            EXPECT_LE(texts[i].x2, job.page_width) << texts[i].text;
        }
        EXPECT_EQ(joined, comment);
        EXPECT_EQ(lines, comment.size() > 100 ? 3 : 1);
        line += lines + 3;
        if (t < texts.size() - 1) {
            EXPECT_EQ(texts[t].text.rfind("  TITLE : ", 0), 0u) << texts[t].text;
            EXPECT_EQ(texts[t].y1, line * P);
        }
    }
}

// A comment typed in several lines (Ctrl+Enter in its box stores "\r\n") prints them one below the
// other under its first value, instead of running the words of two lines together.
TEST_F(CompleteReportTest, ACommentOfSeveralLinesKeepsItsLines) {
    add(TestBook{"A Lined One", "Adams", "Bea", "Pub", "Subj", "0100", "Shelf", "First line\r\nsecond line\r\n\r\nlast\nend"});
    add(TestBook{"B Next One", "Bauer", "Cy", "Pub", "Subj", "0200", "Shelf", ""});
    ASSERT_EQ(print(REPORT_COMPLETE), 1);
    const PrintedJob& job = the_job();
    ASSERT_EQ(job.pages.size(), 1u);
    const int P = job.metrics.height + job.metrics.external_leading;
    const std::string indent(13, ' ');
    const std::vector<DrawOp> texts = texts_of(job.pages[0]);
    const std::vector<std::pair<int, std::string>> expected = {
        {6, "  COMMENTS : First line"}, {7, indent + "second line"}, {8, indent}, {9, indent + "last"},
        {10, indent + "end"}, {14, "  TITLE : B Next One"},
    };
    for (const auto& [line, text] : expected) {
        bool found = false;
        for (const DrawOp& op : texts) found |= op.text == text && op.y1 == line * P;
        EXPECT_TRUE(found) << "line " << line << ": [" << text << "]";
    }
    for (const DrawOp& op : texts) {
        EXPECT_EQ(op.text.find_first_of("\r\n"), std::string::npos) << "a line break printed as a character";
    }
    const std::vector<std::string> pages = pdf_pages_text(pdf);
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_EQ(pages[0].find("linesecond"), std::string::npos) << pages[0];
    EXPECT_TRUE(in_order(pages[0], {"First line", "second line", "last", "end", "B Next One"})) << pages[0];
}

// Books of many sizes: no block is split by a page end, a page takes books while they and the three
// lines after them end by line L - 3, and the footer stands where the next book would have begun.
TEST_F(CompleteReportTest, BooksOfManySizesFillPagesWithoutBeingSplit) {
    for (int i = 1; i <= 60; ++i) {
        char title[24];
        std::snprintf(title, sizeof title, "Book %04d", i);
        add(TestBook{title, "Last", "First", "Pub", "Subj", "0100", "Shelf", std::string(static_cast<size_t>(i * 29 % 176), 'c')});
    }
    ASSERT_EQ(print(REPORT_COMPLETE), 1);
    const PrintedJob& job = the_job();
    const int P = job.metrics.height + job.metrics.external_leading, L = job.page_height / P - 2;
    ASSERT_GT(job.pages.size(), 2u);
    int book = 0;
    for (size_t p = 0; p < job.pages.size(); ++p) {
        SCOPED_TRACE("page " + std::to_string(p + 1));
        const std::vector<DrawOp> texts = texts_of(job.pages[p]);
        ASSERT_GE(texts.size(), 3u);
        EXPECT_EQ(texts.front().text, title_line("books.db"));
        EXPECT_EQ(texts.back().text, footer(static_cast<int>(p) + 1));
        const int footer_line = texts.back().y1 / P;
        int next = 2;   // where the next book would start
        for (size_t t = 1; t + 1 < texts.size(); ++t) {
            if (texts[t].text.rfind("  TITLE : ", 0) == 0) {
                EXPECT_EQ(texts[t].y1, next * P) << texts[t].text;
                ++book;
            }
            next = texts[t].y1 / P + 4;   // three empty lines after a book's last line
        }
        EXPECT_LE(next - 1, L - 3);
        if (p + 1 < job.pages.size()) {
            EXPECT_EQ(footer_line, next);
            // The next page's first book would not have fitted here.
            const std::vector<DrawOp> following = texts_of(job.pages[p + 1]);
            int lines = 0;
            for (size_t t = 1; t + 1 < following.size() && (t == 1 || following[t].text.rfind("  TITLE : ", 0) != 0); ++t) ++lines;
            EXPECT_GT(next + lines + 3, L - 3);
        } else if (next + 5 + 3 <= L - 3) {
            EXPECT_EQ(footer_line, L - 1);
        } else {
            EXPECT_EQ(footer_line, next);   // the books filled the last page too
        }
    }
    EXPECT_EQ(book, 60);
}

// Every character of every field of real books and of books that fill their fields with the
// characters of Windows-1252 reaches the PDF of every report, inside margins of at least 12 mm.
TEST_F(CompleteReportTest, EveryCharacterOfEveryFieldIsPrintedInsideTheMargins) {
    ASSERT_TRUE(add_csv(SHELFLOG_TEST_DATA "/goodbooks-excerpt.csv", false));
    std::string specials;
    for (int c = 0x21; c < 0x100; ++c) {
        // (0x7F and the bytes 1252 leaves undefined are no characters; 0xAD is an invisible hyphen)
        if (c == 0x7F || c == 0x81 || c == 0x8D || c == 0x8F || c == 0x90 || c == 0x9D || c == 0xA0 || c == 0xAD) continue;
        specials += static_cast<char>(c);
    }
    for (size_t at = 0; at < specials.size(); at += 175) {
        std::string part;
        for (size_t i = 0; i < 175; ++i) part += specials[(at + i) % specials.size()];
        add(TestBook{"Zz " + part.substr(0, 37), part.substr(0, 15), part.substr(15, 15), part.substr(30, 15),
                     part.substr(45, 25), "9999", part.substr(70, 25), part});
    }
    add(TestBook{std::string(40, 'T'), std::string(15, 'L'), std::string(15, 'F'), std::string(15, 'P'),
                 std::string(25, 'S'), "0001", std::string(25, 'O'), std::string(175, 'C')});
    ASSERT_GT(count, 290);

    ASSERT_EQ(print(REPORT_COMPLETE), 1);
    const ReportCheck check = check_complete_report(pdf, books_in_order(&file, KEY_TITLE));
    EXPECT_EQ(check.books, count);
    EXPECT_EQ(check.wrong, 0) << check.first_wrong;
    const PdfExtent extent = pdf_text_extent(pdf);
    ASSERT_GT(extent.words, 1000);
    EXPECT_GE(extent.left, 12 * MM - 0.5);
    EXPECT_GE(extent.top, 12 * MM - 0.5);
    EXPECT_LE(extent.right, extent.page_width - 12 * MM + 0.5);
    EXPECT_LE(extent.bottom, extent.page_height - 12 * MM + 0.5);

    struct ListCase {
        int command;
        int16_t key;
        std::vector<int> fields;
        const char* heading;
    };
    const ListCase lists[] = {
        {REPORT_TITLE_FIRST_LAST, KEY_TITLE, {0, 2, 1}, "TITLE FIRST LAST"},
        {REPORT_AUTHOR_TITLE, KEY_AUTHOR_LAST, {1, 2, 0}, "LAST FIRST TITLE"},
        {REPORT_PUBLISHER_TITLE, KEY_PUBLISHER, {3, 0}, "PUBLISHER TITLE"},
        {REPORT_SUBJECT_TITLE, KEY_SUBJECT, {4, 0}, "SUBJECT TITLE"},
        {REPORT_LOCATION_TITLE, KEY_LOCATION, {6, 0}, "LOCATION TITLE"},
    };
    for (const ListCase& c : lists) {
        SCOPED_TRACE(c.command);
        printed_jobs_clear();
        ASSERT_EQ(print(c.command, false), 1);
        const ReportCheck list = check_list_report(pdf, books_in_order(&file, c.key), c.fields, c.heading);
        EXPECT_GT(list.books, 290);
        EXPECT_EQ(list.wrong, 0) << list.first_wrong;
        const PdfExtent e = pdf_text_extent(pdf);
        EXPECT_GE(e.left, 12 * MM - 0.5);
        EXPECT_LE(e.right, e.page_width - 12 * MM + 0.5);
        EXPECT_LE(e.bottom, e.page_height - 12 * MM + 0.5);
    }
}

// The same check on a large catalogue, every report: run by hand with the catalogue named in
// SHELFLOG_REPORT_CATALOGUE (e.g. one made by `shelfdb import` from a CSV file of many books) and
// --gtest_also_run_disabled_tests. It prints what it compared. With SHELFLOG_REPORT_QUEUE naming a
// print queue that writes what it receives to the file SHELFLOG_REPORT_QUEUE_OUTPUT, the reports go
// through that print system instead of straight to a PDF file.
TEST_F(CompleteReportTest, DISABLED_EveryCharacterOfALargeCatalogueIsPrinted) {
    const char* given = std::getenv("SHELFLOG_REPORT_CATALOGUE");
    if (given == nullptr || *given == '\0') GTEST_SKIP() << "SHELFLOG_REPORT_CATALOGUE names no catalogue";
    const char* queue = std::getenv("SHELFLOG_REPORT_QUEUE");
    const char* queue_output = std::getenv("SHELFLOG_REPORT_QUEUE_OUTPUT");
    const bool through_queue = queue != nullptr && *queue != '\0' && queue_output != nullptr;
    rf_close(&file);
    ASSERT_EQ(rf_open_readonly(&file, given, work, sizeof work), RF_OK) << given;
    count = static_cast<int32_t>(books_in_order(&file, KEY_TITLE).size());
    ASSERT_GT(count, 0);
    struct Case {
        int command;
        int16_t key;
        std::vector<int> fields;   // empty: the complete report
        const char* heading;
    };
    const Case cases[] = {
        {REPORT_COMPLETE, KEY_TITLE, {}, ""},
        {REPORT_TITLE_FIRST_LAST, KEY_TITLE, {0, 2, 1}, "TITLE FIRST LAST"},
        {REPORT_AUTHOR_TITLE, KEY_AUTHOR_LAST, {1, 2, 0}, "LAST FIRST TITLE"},
        {REPORT_PUBLISHER_TITLE, KEY_PUBLISHER, {3, 0}, "PUBLISHER TITLE"},
        {REPORT_SUBJECT_TITLE, KEY_SUBJECT, {4, 0}, "SUBJECT TITLE"},
        {REPORT_LOCATION_TITLE, KEY_LOCATION, {6, 0}, "LOCATION TITLE"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        printed_jobs_clear();
        if (through_queue) {
            std::remove(queue_output);
            PrintChoice choice;
            choice.printer = queue;
            print_queue_choice(true, choice);
            if (c.command != REPORT_COMPLETE) msgbox_queue_answer(IDNO);
            ASSERT_EQ(c.command == REPORT_COMPLETE ? Complete_Report(owner, source()) : Print_Report(owner, c.command, source()), 1);
            ASSERT_TRUE(msgbox_history().empty() || msgbox_history().back().text != "Printer Box Error");
            // The print system writes the file while it works off the job: wait until it is whole.
            const std::string pending = std::string("lpstat -o '") + queue + "' 2>/dev/null";
            for (int waited = 0; waited < 1200 && !run_output(pending).empty(); ++waited) usleep(100 * 1000);
            std::rename(queue_output, pdf.c_str());
        } else {
            ASSERT_EQ(print(c.command, false), 1);
        }
        const std::vector<BookRecord> books = books_in_order(&file, c.key);
        const ReportCheck check = c.fields.empty() ? check_complete_report(pdf, books)
                                                   : check_list_report(pdf, books, c.fields, c.heading);
        const PdfExtent extent = pdf_text_extent(pdf);
        std::printf("report %d: %ld books, %ld field characters compared, %ld wrong; %d pages; words within "
                    "%.1f..%.1f x %.1f..%.1f mm of a %.1f x %.1f mm page\n",
                    c.command, check.books, check.characters, check.wrong, pdf_page_count(pdf), extent.left / MM,
                    extent.right / MM, extent.top / MM, extent.bottom / MM, extent.page_width / MM,
                    extent.page_height / MM);
        EXPECT_EQ(check.wrong, 0) << check.first_wrong;
        EXPECT_GE(extent.left, 12 * MM - 0.5);
        EXPECT_LE(extent.right, extent.page_width - 12 * MM + 0.5);
        EXPECT_LE(extent.bottom, extent.page_height - 12 * MM + 0.5);
    }
}

}  // namespace
