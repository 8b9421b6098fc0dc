// What the reports do when there is nothing to print, the user cancels the print dialog, the printer
// cannot take the document, or the catalogue fails on the way.
#include "features/reports_fixture.h"
#include "platform/win/progress.h"

namespace {

// These tests follow a report down its early exits: nothing to print, a cancelled dialog, a
// refused document, a failing step or read. Unlike the fixture's print(), run() queues no answer
// for the dialog or the grid question, so each test scripts its own before calling it.
class ReportErrorTest : public ReportTest {
protected:
    int run(int command) {
        if (command == REPORT_COMPLETE) return Complete_Report(owner, source());
        return Print_Report(owner, command, source());
    }
    // A book stored under another field table: reading it with the catalogue's table is refused.
    void add_unreadable(const TestBook& t) {
        // The book is stored while the shared field table carries a changed duplicate rule, and
        // the table is rebuilt straight after. Without the rebuild, later adds and reads would go
        // on using the changed table. A failed assertion inside add() returns only from add(), so
        // the rebuild runs even then.
        book_fields[BOOK_KEYS].dup_rule = 'D';
        add(t);
        Build_Field_Table();
    }
};

const int all_reports[] = {REPORT_TITLE_FIRST_LAST, REPORT_AUTHOR_TITLE, REPORT_PUBLISHER_TITLE,
                           REPORT_SUBJECT_TITLE,    REPORT_LOCATION_TITLE, REPORT_COMPLETE};

TEST_F(ReportErrorTest, WithNoCatalogueOpenOrNoBooksNothingIsAskedOrPrinted) {
    add_numbered(2);
    for (const int command : all_reports) {
        for (const bool open : {false, true}) {
            SCOPED_TRACE(std::to_string(command) + (open ? " empty" : " not open"));
            // The file stays open and holds two books in both cases. Only the name and the count
            // handed over in ReportSource differ: "" with 2 stands for not open, "books.db" with 0
            // for empty.
            name = open ? "books.db" : "";
            count = open ? 0 : 2;
            EXPECT_EQ(run(command), 0);
            EXPECT_TRUE(msgbox_history().empty());
            EXPECT_TRUE(common_dialog_history().empty());
            EXPECT_TRUE(printed_jobs().empty());
        }
    }
}

TEST_F(ReportErrorTest, CancellingThePrintDialogPrintsNothingAndIsNoError) {
    add_numbered(2);
    for (const int command : all_reports) {
        SCOPED_TRACE(command);
        msgbox_clear();
        common_dialogs_clear();
        print_queue_answer(false, nullptr);
        EXPECT_EQ(run(command), 1);
        ASSERT_EQ(common_dialog_history().size(), 1u);
        EXPECT_EQ(common_dialog_history()[0].kind, CommonDialogCall::Print);
        EXPECT_EQ(common_dialog_history()[0].owner, grid_window);
        EXPECT_EQ(common_dialog_history()[0].flags,
                  static_cast<uint32_t>(PD_RETURNDC | PD_NOPAGENUMS | PD_NOSELECTION));
        // No grid question, and no error: the user chose not to print.
        EXPECT_TRUE(msgbox_history().empty());
        EXPECT_TRUE(printed_jobs().empty());
        EXPECT_EQ(current_cursor(), CURSOR_ARROW);
    }
}

// A printer that refuses the document (a PDF file that cannot be written, a print queue that has
// gone since the dialog listed it) is reported, not passed over as a printed report.
TEST_F(ReportErrorTest, APrinterThatRefusesTheDocumentIsReported) {
    add_numbered(2);
    PrintChoice unwritable, vanished;
    unwritable.file = "no-such-folder/report.pdf";
    vanished.printer = "shelflog-vanished-queue";
    for (const auto& [command, choice] : {std::pair{REPORT_AUTHOR_TITLE, unwritable}, std::pair{REPORT_COMPLETE, unwritable},
                                          std::pair{REPORT_AUTHOR_TITLE, vanished}, std::pair{REPORT_COMPLETE, vanished}}) {
        SCOPED_TRACE(std::to_string(command) + " " + choice.file + choice.printer);
        msgbox_clear();
        print_queue_choice(true, choice);
        // Just the list report asks about the grid. An answer queued for the complete report would
        // be left over for a later box.
        if (command != REPORT_COMPLETE) msgbox_queue_answer(IDYES);
        EXPECT_EQ(run(command), 0);
        ASSERT_FALSE(msgbox_history().empty());
        EXPECT_EQ(msgbox_history().back().text, "Printer Box Error");
        EXPECT_EQ(msgbox_history().back().caption, "Error");
        EXPECT_EQ(msgbox_history().back().owner, grid_window);
        // The list report leaves two boxes, the grid question and then the error; the complete
        // report leaves the error alone.
        EXPECT_EQ(msgbox_history().size(), command == REPORT_COMPLETE ? 1u : 2u);
        EXPECT_TRUE(printed_jobs().empty());
        EXPECT_EQ(current_cursor(), CURSOR_ARROW);
    }
}

// One list report and the complete report, each with the exact box texts for a failing first step
// and a failing read.
struct FailureCase {
    int command;
    const char* first_error;
    const char* read_error;
};
const FailureCase failure_cases[] = {
    {REPORT_AUTHOR_TITLE, "Error Seq'ing FIRST in Print_Report", "Error Reading in Print_Report"},
    {REPORT_COMPLETE, "Error Seq'ing FIRST in Compete_Report", "Error Reading in Complete_Report"},
};

// Looks at the last box because a list report shows its grid question first. The box belongs to
// the window that gave the command, while "Printer Box Error" belongs to the grid's window.
void expect_file_error(const char* text, Window* owner) {
    ASSERT_FALSE(msgbox_history().empty());
    const ShownMessageBox& box = msgbox_history().back();
    EXPECT_EQ(box.text, text);
    EXPECT_EQ(box.caption, "File Error");
    EXPECT_EQ(box.flags, static_cast<uint32_t>(MB_OK | MB_ICONSTOP));
    EXPECT_EQ(box.owner, owner);
}

TEST_F(ReportErrorTest, AFailingFirstStepEndsTheDocumentWithoutAPage) {
    // A count of 1 gets past the check for an empty catalogue, so the report starts its document
    // and then fails on the first step.
    count = 1;   // the grid believes in a book the catalogue does not hold
    for (const FailureCase& c : failure_cases) {
        SCOPED_TRACE(c.command);
        msgbox_clear();
        printed_jobs_clear();
        EXPECT_EQ(print(c.command), 0);
        expect_file_error(c.first_error, owner);
        // Unlike a refused document, which leaves no job, this one was started, so it is logged as
        // ended with no pages.
        const PrintedJob& job = the_job();
        EXPECT_TRUE(job.ended);
        EXPECT_TRUE(job.pages.empty());
        EXPECT_EQ(current_cursor(), CURSOR_ARROW);
    }
}

TEST_F(ReportErrorTest, AFailingReadKeepsThePagesAlreadyEndedAndGivesTheCurrentOneNoFooter) {
    const int list_per_page = printer_page(ReportPitch::List).lines - 4;
    const int complete_per_page = (printer_page(ReportPitch::Complete).lines - 5) / 8;
    // The larger of the two capacities gives both reports at least one full page before the
    // unreadable book. With 61 lines at both pitches, a list page would take 57 books and a
    // complete page 7, so 57 books are added.
    const int books = std::max(list_per_page, complete_per_page);
    add_numbered(books);   // "Book 0001".. and "Writer 0001"..: the unreadable one sorts last either way
    add_unreadable(TestBook{"Zz Unreadable", "Zz", "", "", "", "0001", "", ""});
    for (const FailureCase& c : failure_cases) {
        SCOPED_TRACE(c.command);
        const int per_page = c.command == REPORT_COMPLETE ? complete_per_page : list_per_page;
        msgbox_clear();
        printed_jobs_clear();
        EXPECT_EQ(print(c.command), 0);
        expect_file_error(c.read_error, owner);
        const PrintedJob& job = the_job();
        EXPECT_TRUE(job.ended);
        // Whole pages only: in that example 57 / 57 = 1 for the list, and 57 / 7 = 8 for the
        // complete report, whose 57th book falls on the page left unended.
        ASSERT_EQ(static_cast<int>(job.pages.size()), books / per_page);
        for (size_t p = 0; p < job.pages.size(); ++p) EXPECT_EQ(texts_of(job.pages[p]).back().text, footer(static_cast<int>(p) + 1));
        for (const DrawOp& op : job.unended) {
            EXPECT_EQ(op.text.find("Page -"), std::string::npos) << op.text;
            EXPECT_EQ(op.text.find("Zz Unreadable"), std::string::npos) << op.text;
        }
    }
}

}  // namespace

namespace {

// A report shows its pages in a progress box as they end; Cancel there gives the job up, printing
// nothing and saying nothing, and the grid paints its rows meanwhile without reading.
TEST_F(ReportErrorTest, APressOfCancelInTheProgressBoxGivesTheReportUp) {
    add_numbered(300);
    for (const int command : {REPORT_TITLE_FIRST_LAST, REPORT_COMPLETE}) {
        SCOPED_TRACE(command);
        // Without Cancel: one step per page, the last with the pages of the whole report.
        msgbox_clear();
        printed_jobs_clear();
        progress_cancel_at(0);
        print_queue_choice(true, PrintChoice{});
        if (command != REPORT_COMPLETE) msgbox_queue_answer(IDNO);
        EXPECT_EQ(run(command), 1);
        ASSERT_EQ(printed_jobs().size(), 1u);
        EXPECT_TRUE(printed_jobs()[0].ended);
        const int pages = static_cast<int>(printed_jobs()[0].pages.size());
        ASSERT_GT(pages, 2);
        EXPECT_EQ(progress_steps_shown(), pages);
        // Cancel once the second page is done.
        msgbox_clear();
        printed_jobs_clear();
        progress_cancel_at(2);
        print_queue_choice(true, PrintChoice{});
        if (command != REPORT_COMPLETE) msgbox_queue_answer(IDNO);
        EXPECT_EQ(run(command), 1);
        EXPECT_EQ(progress_steps_shown(), 2);
        ASSERT_EQ(printed_jobs().size(), 1u);
        EXPECT_FALSE(printed_jobs()[0].ended) << "the document was given up, not ended";
        for (const ShownMessageBox& box : msgbox_history()) EXPECT_NE(box.caption, "Error") << box.text;
        EXPECT_FALSE(grid_reads_held);
    }
}

}  // namespace
