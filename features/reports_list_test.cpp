// The five list reports printed to PDF: what the printer DC drew where, and what the PDF shows.
#include <algorithm>
#include <array>

#include "features/reports_fixture.h"
#include "books/book_csv.h"
#include "books/csv.h"
#include "features/reports_list.h"

namespace {

struct ListCase {
    int command;
    const char* heading;
    std::vector<std::string> rows[3];   // the cells of each book line, in the report's order
    int cell_chars[3];                  // the boxes' widths in characters: the field's and a blank (0: no cell)
};

// Three books whose fields sort differently under every key.
const TestBook books[] = {
    {"Middle Title", "Zeller", "Anna", "Bantam", "History", "0312", "Attic", "signed"},
    {"A Short One", "Moss", "Carl", "Zephyr", "Art", "0099", "Cellar", ""},
    {"Zoo Stories", "Adams", "Bea", "Macmillan", "Zoology", "1200", "Box 3", ""},
};

const ListCase list_cases[] = {
    {REPORT_TITLE_FIRST_LAST, "                TITLE                       FIRST           LAST",
     {{"A Short One", "Carl", "Moss"}, {"Middle Title", "Anna", "Zeller"}, {"Zoo Stories", "Bea", "Adams"}}, {41, 16, 16}},
    {REPORT_AUTHOR_TITLE, "      LAST           FIRST                     TITLE",
     {{"Adams", "Bea", "Zoo Stories"}, {"Moss", "Carl", "A Short One"}, {"Zeller", "Anna", "Middle Title"}}, {16, 16, 41}},
    {REPORT_PUBLISHER_TITLE, "   PUBLISHER                   TITLE",
     {{"Bantam", "Middle Title"}, {"Macmillan", "Zoo Stories"}, {"Zephyr", "A Short One"}}, {16, 41, 0}},
    {REPORT_SUBJECT_TITLE, "         SUBJECT                          TITLE",
     {{"Art", "A Short One"}, {"History", "Middle Title"}, {"Zoology", "Zoo Stories"}}, {26, 41, 0}},
    {REPORT_LOCATION_TITLE, "         LOCATION                         TITLE",
     {{"Attic", "Middle Title"}, {"Box 3", "Zoo Stories"}, {"Cellar", "A Short One"}}, {26, 41, 0}},
};

class ListReportTest : public ReportTest {};

TEST_F(ListReportTest, EachReportPrintsItsHeadingAndCellsInKeyOrderWithOrWithoutBoxes) {
    for (const TestBook& b : books) add(b);
    for (const ListCase& c : list_cases) {
        for (const bool boxes : {true, false}) {
            SCOPED_TRACE(std::to_string(c.command) + (boxes ? " with boxes" : " without"));
            printed_jobs_clear();
            msgbox_clear();
            ASSERT_EQ(print(c.command, boxes), 1);
            ASSERT_EQ(msgbox_history().size(), 1u);
            EXPECT_EQ(msgbox_history()[0].text, "Print Report with a Grid?");
            EXPECT_EQ(msgbox_history()[0].caption, "Grid Setup");
            EXPECT_EQ(msgbox_history()[0].flags, static_cast<uint32_t>(MB_YESNO | MB_ICONQUESTION));
            EXPECT_EQ(msgbox_history()[0].owner, owner);

            const PrintedJob& job = the_job();
            EXPECT_EQ(job.document, "ShelfLog Report");
            EXPECT_TRUE(job.ended);
            ASSERT_EQ(job.pages.size(), 1u);
            EXPECT_TRUE(job.unended.empty());
            const int H = job.metrics.height, E = job.metrics.external_leading, W = job.metrics.ave_char_width;
            const int P = H + 2 * E, L = job.page_height / P - 2;

            const std::vector<DrawOp> texts = texts_of(job.pages[0]);
            ASSERT_EQ(texts.size(), 2 + 3 * c.rows[0].size() + 1);
            EXPECT_EQ(texts[0].text, title_line("books.db"));
            EXPECT_EQ(std::make_pair(texts[0].x1, texts[0].y1), std::make_pair(0, 0));
            EXPECT_EQ(texts[1].text, c.heading);
            EXPECT_EQ(std::make_pair(texts[1].x1, texts[1].y1), std::make_pair(0, 2 * P));
            size_t t = 2;
            std::vector<DrawOp> expected_lines;
            for (int row = 0; row < 3; ++row) {
                const int top = (3 + row) * P;
                int x = 0;
                for (size_t cell = 0; cell < c.rows[row].size(); ++cell, ++t) {
                    EXPECT_EQ(texts[t].text, c.rows[row][cell]);
                    EXPECT_EQ(std::make_pair(texts[t].x1, texts[t].y1), std::make_pair(x + E, top + E)) << texts[t].text;
                    const int right = x + c.cell_chars[cell] * W + 2 * E, bottom = top + H + 2 * E;
                    for (const auto& [x1, y1, x2, y2] : {std::array<int, 4>{x, top, right, top}, {right, top, right, bottom},
                                                          {right, bottom, x, bottom}, {x, bottom, x, top}}) {
                        expected_lines.push_back(DrawOp{DrawOp::Line, x1, y1, x2, y2, 0, 1, {}, {}, 0, false});
                    }
                    x = right;
                }
            }
            // One page: its footer stands on line L.
            EXPECT_EQ(texts[t].text, footer(1));
            EXPECT_EQ(std::make_pair(texts[t].x1, texts[t].y1), std::make_pair(0, L * P + E));

            std::vector<std::array<int, 4>> drawn, wanted;
            for (const DrawOp& op : job.pages[0])
                if (op.kind == DrawOp::Line) drawn.push_back({op.x1, op.y1, op.x2, op.y2});
            if (boxes) {
                for (const DrawOp& op : expected_lines) wanted.push_back({op.x1, op.y1, op.x2, op.y2});
            }
            EXPECT_EQ(drawn, wanted);

            // The PDF shows the same lines, in the same order.
            const std::vector<std::string> pages = pdf_pages_text(pdf);
            ASSERT_EQ(pages.size(), 1u);
            // (pdftotext re-spaces a line: the words are compared, not the blanks)
            std::vector<std::string> order{"VORANTE Software's SHELFLog", "File : books.db"};
            for (const auto& row : c.rows) order.insert(order.end(), row.begin(), row.end());
            order.push_back("Page - 1");
            EXPECT_TRUE(in_order(pages[0], order)) << pages[0];
        }
    }
}

// Fields that fill their cells stay a blank apart, so that without the boxes a 40-character title
// does not run into the name after it.
TEST_F(ListReportTest, FieldsThatFillTheirCellsStayABlankApartWithoutTheBoxes) {
    const TestBook full{std::string(40, 'T'), std::string(15, 'L'), std::string(15, 'F'), std::string(15, 'P'),
                        std::string(25, 'S'), "0100", std::string(25, 'O'), ""};
    add(full);
    for (const ListCase& c : list_cases) {
        SCOPED_TRACE(c.command);
        printed_jobs_clear();
        ASSERT_EQ(print(c.command, false), 1);
        const std::vector<DrawOp> texts = texts_of(the_job().pages.at(0));
        const int W = the_job().metrics.ave_char_width;
        std::vector<std::string> words;
        for (size_t t = 2; t + 1 < texts.size(); ++t) {
            words.push_back(texts[t].text);
            if (t + 2 < texts.size()) {
                EXPECT_GE(texts[t + 1].x1 - texts[t].x2, W) << texts[t].text;
            }
        }
        ASSERT_EQ(words.size(), c.rows[0].size());
        // In the PDF each field is a word of its own.
        std::string line;
        for (const std::string& w : words) line += (line.empty() ? "" : " ") + w;
        std::string shown;
        for (const std::string& page : pdf_pages_text(pdf)) shown += page;
        std::string respaced;
        for (size_t i = 0; i < shown.size(); ++i) {
            if (shown[i] != ' ' || (!respaced.empty() && respaced.back() != ' ')) respaced += shown[i];
        }
        EXPECT_NE(respaced.find(line), std::string::npos) << shown;
    }
}

// The printer's default font has no external leading, so a cell's text starts on its box's left side
// and its cell's top and bottom rows lie on the box's top and bottom sides: text that filled its cell
// with the background colour would wipe those sides out and leave a boxed report without its boxes.
TEST_F(ListReportTest, TextsLeaveTheBoxesAroundThemStanding) {
    for (const TestBook& b : books) add(b);
    ASSERT_EQ(print(REPORT_AUTHOR_TITLE, true), 1);
    const PrintedJob& job = the_job();
    ASSERT_EQ(job.pages.size(), 1u);
    ASSERT_GT(lines_in(job.pages[0]), 0);
    bool box_seen = false;
    for (const DrawOp& op : job.pages[0]) {
        box_seen = box_seen || op.kind == DrawOp::Line;
        if (op.kind == DrawOp::Text && box_seen) {
            EXPECT_FALSE(op.opaque) << op.text;
        }
    }
}

TEST_F(ListReportTest, FullPagesHoldLMinusFourBooksAndAFooterOnLineLMinusOne) {
    const ReportPage page = printer_page(ReportPitch::List);
    const int per_page = page.lines - 4;   // lines 3 to L - 2
    ASSERT_GT(per_page, 10);
    struct Case {
        int books;
        int pages;
    };
    // Books that end a page exactly end the report there: no page is printed for a footer alone.
    for (const Case& c : {Case{per_page, 1}, Case{per_page + 1, 2}, Case{2 * per_page + 1, 3}}) {
        SCOPED_TRACE(c.books);
        ASSERT_NO_FATAL_FAILURE(recreate_with(c.books));
        ASSERT_EQ(print(REPORT_TITLE_FIRST_LAST), 1);
        const PrintedJob& job = the_job();
        ASSERT_EQ(static_cast<int>(job.pages.size()), c.pages);
        EXPECT_EQ(pdf_page_count(pdf), c.pages);
        const int P = page.pitch, E = page.leading;
        int book = 1;
        for (int p = 0; p < c.pages; ++p) {
            const std::vector<DrawOp> texts = texts_of(job.pages[static_cast<size_t>(p)]);
            const bool last = p == c.pages - 1;
            const int on_page = last ? c.books - per_page * p : per_page;
            // title, heading, three cells a book, footer
            ASSERT_EQ(static_cast<int>(texts.size()), 2 + 3 * on_page + 1) << "page " << p + 1;
            EXPECT_EQ(texts[0].text, title_line("books.db"));
            EXPECT_EQ(texts[1].y1, 2 * P);
            for (int i = 0; i < on_page; ++i, ++book) {
                char title[24];
                std::snprintf(title, sizeof title, "Book %04d", book);
                const DrawOp& cell = texts[static_cast<size_t>(2 + 3 * i)];
                EXPECT_EQ(cell.text, title);
                EXPECT_EQ(cell.y1, (3 + i) * P + E);
            }
            // A page the books filled ends with its footer on line L - 1, the report's last part-page on line L.
            const DrawOp& foot = texts.back();
            EXPECT_EQ(foot.text, footer(p + 1));
            EXPECT_EQ(foot.y1, (on_page == per_page ? page.lines - 1 : page.lines) * P + E);
        }
        EXPECT_EQ(book, c.books + 1);
        const std::vector<std::string> pdf_text = pdf_pages_text(pdf);
        ASSERT_EQ(static_cast<int>(pdf_text.size()), c.pages);
        EXPECT_TRUE(in_order(pdf_text.back(), {"Book " + std::string(4 - std::to_string(c.books).size(), '0') +
                                                   std::to_string(c.books), "Page - " + std::to_string(c.pages)}));
    }
}

}  // namespace

namespace {

// With a printer font that has an external leading, each cell keeps E inside its box on every side;
// a box is one character wider than the field it holds.
class ListReportLine : public ReportTest {};

TEST_F(ListReportLine, CellsStandTwoLeadingsApartWithTheirTextOneLeadingIn) {
    const ReportPage page{40, 3, 20, 46, 60, 90};   // H, E, W, P = H + 2E, L, C
    const BookRecord book = to_record({"Title", "Last", "First", "Publisher", "Subject", "0100", "Location", ""});
    struct Case {
        int command;
        std::vector<std::string> texts;
        std::vector<int> box_x, text_x, box_right;
    };
    const Case cases[] = {
        {REPORT_TITLE_FIRST_LAST, {"Title", "First", "Last"}, {0, 826, 1152}, {3, 829, 1155}, {826, 1152, 1478}},
        {REPORT_AUTHOR_TITLE, {"Last", "First", "Title"}, {0, 326, 652}, {3, 329, 655}, {326, 652, 1478}},
        {REPORT_PUBLISHER_TITLE, {"Publisher", "Title"}, {0, 326}, {3, 329}, {326, 1152}},
        {REPORT_SUBJECT_TITLE, {"Subject", "Title"}, {0, 526}, {3, 529}, {526, 1352}},
        {REPORT_LOCATION_TITLE, {"Location", "Title"}, {0, 526}, {3, 529}, {526, 1352}},
    };
    const int line = 7, top = 7 * 46;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        DeviceContext* dc = create_recording_dc(1600, 800);
        ASSERT_TRUE(Print_List_Line(dc, page, c.command, book, line, true));
        const std::vector<DrawOp>& ops = dc_operations(dc);
        // Per cell: the box (four sides, clockwise from its top-left corner), then the text.
        ASSERT_EQ(ops.size(), c.texts.size() * 5);
        for (size_t i = 0; i < c.texts.size(); ++i) {
            const DrawOp* cell = &ops[i * 5];
            const int x = c.box_x[i], right = c.box_right[i], bottom = top + 46;
            const std::array<int, 4> sides[] = {{x, top, right, top}, {right, top, right, bottom},
                                                {right, bottom, x, bottom}, {x, bottom, x, top}};
            for (int s = 0; s < 4; ++s) {
                EXPECT_EQ(cell[s].kind, DrawOp::Line);
                EXPECT_EQ((std::array<int, 4>{cell[s].x1, cell[s].y1, cell[s].x2, cell[s].y2}), sides[s]) << i << "/" << s;
            }
            EXPECT_EQ(cell[4].text, c.texts[i]);
            EXPECT_EQ(std::make_pair(cell[4].x1, cell[4].y1), std::make_pair(c.text_x[i], top + 3));
        }
        dc_clear_operations(dc);
        ASSERT_TRUE(Print_List_Line(dc, page, c.command, book, line, false));
        EXPECT_EQ(lines_in(dc_operations(dc)), 0);
        EXPECT_EQ(texts_of(dc_operations(dc)).size(), c.texts.size());
        delete_recording_dc(dc);
    }
    DeviceContext* dc = create_recording_dc(100, 100);
    EXPECT_FALSE(Print_List_Line(dc, page, REPORT_COMPLETE, book, line, true));
    EXPECT_TRUE(dc_operations(dc).empty());
    delete_recording_dc(dc);
}

}  // namespace

namespace {

// Real books, boxed, by author: the report a user would print most. Its first page is left in the
// build folder as report-author-title.png for people to look at.
TEST_F(ListReportTest, RealBooksByAuthorFillThePagesInLastNameOrder) {
    std::string csv;
    {
        FILE* in = std::fopen(SHELFLOG_TEST_DATA "/goodbooks-excerpt.csv", "rb");
        ASSERT_NE(in, nullptr);
        char buffer[4096];
        for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, in)) > 0;) csv.append(buffer, n);
        std::fclose(in);
    }
    CsvReader reader = Csv_Open(csv);
    std::vector<std::string> fields;
    std::vector<std::string> last_names;
    long line = 0;
    while (Csv_Next_Row(reader, fields, line) == CSV_ROW) {
        if (Book_Csv_Is_Header(fields) || fields.size() != BOOK_FIELDS) continue;
        BookRecord book{};
        // Names the printer's character set cannot hold would print as "?": left out of this one.
        const BookImportResult imported = Book_From_Csv(fields, BookImportOptions{true, false}, book);
        if (imported.refused || !imported.warnings.empty()) continue;
        add(book);
        last_names.push_back(book.author_last);
    }
    ASSERT_GT(count, 150);
    std::sort(last_names.begin(), last_names.end());

    ASSERT_EQ(print(REPORT_AUTHOR_TITLE, true), 1);
    const PrintedJob& job = the_job();
    const int per_page = job.page_height / (job.metrics.height + 2 * job.metrics.external_leading) - 2 - 4;
    const int pages = (count + per_page - 1) / per_page;
    EXPECT_EQ(static_cast<int>(job.pages.size()), pages);
    EXPECT_EQ(pdf_page_count(pdf), pages);
    // Down the first cells of every page: the last names in order.
    std::vector<std::string> printed;
    for (const std::vector<DrawOp>& page : job.pages) {
        const std::vector<DrawOp> texts = texts_of(page);
        for (size_t i = 2; i + 1 < texts.size(); i += 3) printed.push_back(texts[i].text);
    }
    EXPECT_EQ(printed, last_names);

    const std::vector<std::string> text = pdf_pages_text(pdf);
    ASSERT_EQ(static_cast<int>(text.size()), pages);
    EXPECT_TRUE(in_order(text[0], {"LAST", "FIRST", "TITLE", last_names.front(), "Page - 1"})) << text[0];
    EXPECT_TRUE(in_order(text.back(), {last_names.back(), "Page - " + std::to_string(pages)}));

    const std::string png = std::string(SHELFLOG_BUILD_DIR) + "/report-author-title";
    std::remove((png + ".png").c_str());
    run_output("pdftoppm -png -r 75 -f 1 -l 1 -singlefile '" + pdf + "' '" + png + "'");
    FILE* picture = std::fopen((png + ".png").c_str(), "rb");
    EXPECT_NE(picture, nullptr) << png;
    if (picture) std::fclose(picture);
}

}  // namespace

namespace {

// The grid question is a real box here: while it is up the hourglass shows; afterwards the arrow.
TEST_F(ListReportTest, TheHourglassShowsFromThePrintDialogToTheEndOfTheJob) {
    add_numbered(3);
    msgbox_set_auto_answer(false);
    Cursor while_asked = CURSOR_ARROW;
    std::string question;
    when_modal([&](Window*) {
        while_asked = current_cursor();
        std::string caption;
        modal_message_box_text(&question, &caption);
        press_message_box_button(IDYES);
    });
    print_queue_answer(true, pdf.c_str());
    EXPECT_EQ(Print_Report(owner, REPORT_SUBJECT_TITLE, source()), 1);
    EXPECT_EQ(question, "Print Report with a Grid?");
    EXPECT_EQ(while_asked, CURSOR_WAIT);
    EXPECT_EQ(current_cursor(), CURSOR_ARROW);
    EXPECT_GT(lines_in(the_job().pages.at(0)), 0);   // Yes: boxed
}

}  // namespace
