// The complete report printed to PDF: five lines per book with every field, pages of (L - 5) / 8
// books.
#include "features/reports_fixture.h"

namespace {

class CompleteReportTest : public ReportTest {};

TEST_F(CompleteReportTest, EveryBookIsAFiveLineBlockInTitleOrderWithEmptyFieldsLeftBlank) {
    add(TestBook{"Zoo Stories", "Adams", "Bea", "Macmillan", "Zoology", "1200", "Box 3", "A gift from Ann, 1999"});
    add(TestBook{"", "", "", "", "", "0000", "", ""});   // empty fields print as nothing after the colon
    add(TestBook{"Middle Title", "Zeller", "Anna", "Bantam", "History", "0012", "Attic", ""});
    // A catalogue's name may be as long as a name can be typed (127 characters): the line holds it whole.
    name = std::string(100, 'd') + "/" + std::string(22, 'n') + ".db";
    ASSERT_EQ(print(REPORT_COMPLETE), 1);
    EXPECT_TRUE(msgbox_history().empty());   // no grid question

    const PrintedJob& job = the_job();
    EXPECT_EQ(job.document, "ShelfLog Report");
    ASSERT_EQ(job.pages.size(), 1u);
    EXPECT_TRUE(job.unended.empty());
    const int P = job.metrics.height + job.metrics.external_leading, L = job.page_height / P - 2;
    const std::vector<DrawOp> texts = texts_of(job.pages[0]);
    struct Line {
        int line;
        std::string text;
    };
    const std::vector<Line> expected = {
        {0, title_line(name)},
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
    // (the page is narrower than the long name: the PDF shows its beginning)
    EXPECT_TRUE(in_order(pages[0], {"File : dddddddddd", "TITLE :", "PAGES : 0000", "Middle Title", "Anna", "Zeller", "Bantam",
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

}  // namespace
