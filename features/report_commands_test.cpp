// The Reports menu of the running program: each command prints the open catalogue.
#include <filesystem>

#include "session/grid_fixture.h"

namespace {

class ReportCommandTest : public GridTest {};

// Returns the text pdftotext writes to its standard output, laid out as on the page. Its error
// output is discarded, so if the tool is absent the text is empty and in_order fails for a
// nonempty word list.
std::string pdf_text(const std::string& pdf) {
    std::string out;
    if (FILE* pipe = popen(("pdftotext -layout '" + pdf + "' - 2>/dev/null").c_str(), "r")) {
        char buffer[4096];
        for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
        pclose(pipe);
    }
    return out;
}

// Each search starts behind the previous match, so a word listed twice must occur twice; other
// text may stand between the words.
bool in_order(const std::string& text, const std::vector<std::string>& words) {
    size_t at = 0;
    for (const std::string& w : words) {
        if ((at = text.find(w, at)) == std::string::npos) return false;
        at += w.size();
    }
    return true;
}

TEST_F(ReportCommandTest, TheMenuPrintsTheOpenCatalogueAndLeavesTheGridAlone) {
    common_dialogs_clear();
    EXPECT_TRUE(trigger_menu_command(window, 4003));   // nothing open: nothing asked
    EXPECT_TRUE(common_dialog_history().empty());

    make_catalogue("books.db", six_books());
    open("books.db");
    const std::string shown = first_row();
    ASSERT_EQ(shown, "Anna Karenina");

    struct Case {
        int command;
        std::vector<std::string> words;
    };
    const Case cases[] = {
        {4003, {"File : books.db", "LAST", "FIRST", "TITLE", "Austen", "Jane", "Emma", "Eliot", "Herbert", "Scott",
                "Thoreau", "Tolstoy", "Leo", "Anna Karenina", "Page - 1"}},
        {4007, {"File : books.db", "TITLE : Anna Karenina", "FIRST : Leo", "LAST : Tolstoy", "PAGES : 0864",
                "TITLE : Dune", "TITLE : Walden", "Page - 1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        // The command number in the name gives each report its own file, so the existence check
        // cannot be met by the previous case's output.
        const std::string pdf = std::string(scratch) + "/report" + std::to_string(c.command) + ".pdf";
        common_dialogs_clear();
        msgbox_clear();
        // Answers are queued before the command runs, since it asks its questions before it
        // returns.
        print_queue_answer(true, pdf.c_str());
        // Command 4007 prints the complete report, which does not ask about boxes around the
        // cells.
        if (c.command != 4007) msgbox_queue_answer(IDNO);
        EXPECT_TRUE(trigger_menu_command(window, c.command));
        // Stops the test here unless exactly one dialog was recorded, as the next check reads
        // entry 0.
        ASSERT_EQ(common_dialog_history().size(), 1u);
        EXPECT_EQ(common_dialog_history()[0].owner, grid_window);
        EXPECT_TRUE(std::filesystem::exists(pdf));
        EXPECT_TRUE(in_order(pdf_text(pdf), c.words)) << pdf_text(pdf);
        // The books were read into the shared record, not into the grid's rows.
        EXPECT_STREQ(grid.rows[0].title, "Anna Karenina");
        EXPECT_STREQ(grid.rows[1].title, "Dune");
        EXPECT_EQ(first_row(), shown);
    }
}

}  // namespace
