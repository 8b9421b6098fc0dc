// What the reports' tests share: a scratch catalogue, a print dialog that answers with a PDF file,
// the printed job as the printer DC logged it, and the PDF's pages as text.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "books/book_record.h"
#include "books/book_fixture.h"
#include "features/reports.h"
#include "features/reports_page.h"
#include "platform/win/testing.h"
#include "platform/win/win.h"

// Runs `command` and returns the output of `pdftotext -layout`; pages end with a form feed.
inline std::string run_output(const std::string& command) {
    std::string out;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[4096];
        size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
        pclose(pipe);
    }
    return out;
}

inline int pdf_page_count(const std::string& pdf) {
    const std::string info = run_output("pdfinfo '" + pdf + "' 2>/dev/null");
    const size_t at = info.find("Pages:");
    return at == std::string::npos ? -1 : std::atoi(info.c_str() + at + 6);
}

// The PDF's text, one string per page.
inline std::vector<std::string> pdf_pages_text(const std::string& pdf) {
    const std::string all = run_output("pdftotext -layout '" + pdf + "' - 2>/dev/null");
    std::vector<std::string> pages;
    size_t from = 0;
    for (size_t ff; (ff = all.find('\f', from)) != std::string::npos; from = ff + 1) pages.push_back(all.substr(from, ff - from));
    return pages;
}

// True when every one of `texts` occurs in `page`, each after the one before.
inline bool in_order(const std::string& page, const std::vector<std::string>& texts) {
    size_t at = 0;
    for (const std::string& t : texts) {
        at = page.find(t, at);
        if (at == std::string::npos) return false;
        at += t.size();
    }
    return true;
}

inline std::vector<DrawOp> texts_of(const std::vector<DrawOp>& ops) {
    std::vector<DrawOp> out;
    for (const DrawOp& op : ops)
        if (op.kind == DrawOp::Text) out.push_back(op);
    return out;
}

inline int lines_in(const std::vector<DrawOp>& ops) {
    int n = 0;
    for (const DrawOp& op : ops) n += op.kind == DrawOp::Line ? 1 : 0;
    return n;
}

inline std::string title_line(const std::string& name) {
    return "                VORANTE Software's SHELFLog  File : " + name;
}
inline std::string footer(int page) { return "                              Page - " + std::to_string(page); }

class ReportTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        static int argc = 1;
        static char name[] = "catalogue_tests";
        static char* argv[] = {name, nullptr};
        ASSERT_TRUE(app_start(argc, argv));
        register_class(WindowClass{"REPORTTEST", def_window_proc, nullptr, nullptr});
    }

    void SetUp() override {
        test_name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        db = test_name + ".db";
        pdf = test_name + ".pdf";
        std::remove(db.c_str());
        std::remove(pdf.c_str());
        Build_Field_Table();
        ASSERT_EQ(rf_create(&file, db.c_str(), work, sizeof work), RF_OK);
        // Nothing a test did not script may wait for a user.
        msgbox_clear();
        msgbox_set_auto_answer(true);
        common_dialogs_clear();
        common_dialogs_set_auto_cancel(true);
        printed_jobs_clear();
        owner = create_window("REPORTTEST", "owner", WS_OVERLAPPED, 0, 0, 200, 100, nullptr);
        grid_window = create_window("REPORTTEST", "grid", WS_OVERLAPPED, 0, 0, 200, 100, nullptr);
        ASSERT_NE(owner, nullptr);
        ASSERT_NE(grid_window, nullptr);
    }
    void TearDown() override {
        destroy_window(owner);
        destroy_window(grid_window);
        rf_close(&file);
        std::remove(db.c_str());
        msgbox_set_auto_answer(false);
        common_dialogs_set_auto_cancel(false);
        Build_Field_Table();
    }

    void add(const BookRecord& book) {
        current_book = book;
        Point_Fields_At(&current_book);
        ASSERT_EQ(rf_add(&file, book_fields), RF_OK) << book.title;
        ++count;
    }
    void add(const TestBook& t) { add(to_record(t)); }
    // Books "Book 0001", "Book 0002"... by "Writer 0001", "Writer 0002"...
    void add_numbered(int n) {
        for (int i = 1; i <= n; ++i) {
            char last[24];
            std::snprintf(last, sizeof last, "Writer %04d", i);
            add(TestBook{numbered_title(i), last, "First", "Pub", "Subj", "0100", "Shelf", ""});
        }
    }

    // A new catalogue of `books` numbered books, and no job printed yet.
    void recreate_with(int books) {
        rf_close(&file);
        std::remove(db.c_str());
        ASSERT_EQ(rf_create(&file, db.c_str(), work, sizeof work), RF_OK);
        count = 0;
        add_numbered(books);
        printed_jobs_clear();
    }

    ReportSource source() { return ReportSource{&file, name.c_str(), count, grid_window}; }

    // Confirms the print dialog with this test's PDF and answers the grid question when asked.
    int print(int command, bool boxes = false) {
        print_queue_answer(true, pdf.c_str());
        if (command == REPORT_COMPLETE) return Complete_Report(owner, source());
        msgbox_queue_answer(boxes ? IDYES : IDNO);
        return Print_Report(owner, command, source());
    }

    // The page of the printer the print dialog hands out, without printing anything.
    ReportPage printer_page(ReportPitch pitch) {
        const std::string scratch = test_name + "-measure.pdf";
        print_queue_answer(true, scratch.c_str());
        PrintDialogRequest request{PD_RETURNDC, nullptr};
        EXPECT_TRUE(print_dialog(nullptr, request));
        start_doc(request.printer_dc, "measure");
        const ReportPage page = Measure_Report_Page(request.printer_dc, pitch);
        delete_dc(request.printer_dc);
        std::remove(scratch.c_str());
        printed_jobs_clear();
        common_dialogs_clear();
        return page;
    }

    const PrintedJob& the_job() {
        EXPECT_EQ(printed_jobs().size(), 1u);
        static const PrintedJob none{};
        return printed_jobs().empty() ? none : printed_jobs().front();
    }

    std::string test_name, db, pdf;
    std::string name = "books.db";
    RecordFile file{};
    char work[BOOK_WORK_BUFFER_SIZE];
    int32_t count = 0;
    Window* owner = nullptr;         // the window that gave the command
    Window* grid_window = nullptr;   // the grid's window
};
