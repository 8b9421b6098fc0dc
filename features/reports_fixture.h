// What the reports' tests share: a scratch catalogue, a print dialog that answers with a PDF file,
// the printed job as the printer DC logged it, and the PDF's pages as text.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "books/book_csv.h"
#include "books/book_record.h"
#include "books/book_fixture.h"
#include "books/csv.h"
#include "features/reports.h"
#include "features/reports_page.h"
#include "platform/text/text1252.h"
#include "platform/win/testing.h"
#include "platform/win/win.h"
#include "shell/frame_fixture.h"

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

// ---- Every character of every book, as the PDF shows it.
// The checks compare texts without their blanks: pdftotext re-spaces lines, and a wrapped line
// loses the blank it was cut at.
inline std::string utf8_of_1252(const char* text) {
    std::string out;
    for (const char* p = text; *p; ++p) {
        const uint32_t c = cp1252_to_unicode(static_cast<uint8_t>(*p));
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

// UTF-8 text without its blanks (spaces, tabs, no-break spaces).
inline std::string unblanked(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == ' ' || text[i] == '\t' || text[i] == '\r') continue;
        if (text.compare(i, 2, "\xC2\xA0") == 0) {
            ++i;
            continue;
        }
        out += text[i];
    }
    return out;
}

inline std::vector<std::string> pdf_lines(const std::string& pdf) {
    const std::string all = run_output("pdftotext -layout '" + pdf + "' - 2>/dev/null");
    std::vector<std::string> lines;
    size_t from = 0;
    for (size_t end; (end = all.find_first_of("\n\f", from)) != std::string::npos; from = end + 1)
        lines.push_back(all.substr(from, end - from));
    if (from < all.size()) lines.push_back(all.substr(from));
    return lines;
}

inline bool is_title_line(const std::string& line) { return line.find("VORANTE Software's SHELFLog") != std::string::npos; }
inline bool is_footer(const std::string& line) {
    const std::string bare = unblanked(line);
    return bare.rfind("Page-", 0) == 0 && bare.size() > 5 && bare.find_first_not_of("0123456789", 5) == std::string::npos;
}

// What a report check found: books and characters compared, and the books the PDF does not show
// as they are stored (the first few named).
struct ReportCheck {
    long books = 0;
    long characters = 0;   // field characters of the books compared (Windows-1252 bytes)
    long wrong = 0;
    std::string first_wrong;
};

inline void note_book(ReportCheck& check, const std::string& expected, const std::string& printed) {
    ++check.books;
    if (expected == printed) return;
    if (++check.wrong <= 3) check.first_wrong += "\n  expected " + expected + "\n  printed  " + printed;
}

// Every book of `file` in key `key`'s order.
inline std::vector<BookRecord> books_in_order(RecordFile* file, int16_t key) {
    std::vector<BookRecord> books;
    Point_Fields_At(&current_book);
    for (int16_t s = rf_step(file, key, RF_FIRST); s == RF_OK; s = rf_step(file, key, RF_NEXT)) {
        if (rf_read(file, book_fields) != RF_OK) break;
        books.push_back(current_book);
    }
    return books;
}

// The complete report of `books` (in title order): each block, its continuation lines joined, holds
// every field with its label.
inline ReportCheck check_complete_report(const std::string& pdf, const std::vector<BookRecord>& books) {
    std::vector<std::string> blocks;
    for (const std::string& line : pdf_lines(pdf)) {
        if (is_title_line(line) || is_footer(line)) continue;
        const std::string bare = unblanked(line);
        if (bare.empty()) continue;
        if (bare.rfind("TITLE:", 0) == 0 || blocks.empty()) blocks.emplace_back();
        blocks.back() += bare;
    }
    ReportCheck check;
    for (size_t i = 0; i < books.size(); ++i) {
        const BookRecord& b = books[i];
        const std::string expected =
            unblanked("TITLE:" + utf8_of_1252(b.title) + "FIRST:" + utf8_of_1252(b.author_first) + "LAST:" +
                      utf8_of_1252(b.author_last) + "PUBLISHER:" + utf8_of_1252(b.publisher) + "SUBJECT:" +
                      utf8_of_1252(b.subject) + "PAGES:" + utf8_of_1252(b.pages) + "LOCATION:" +
                      utf8_of_1252(b.location) + "COMMENTS:" + utf8_of_1252(b.comments));
        note_book(check, expected, i < blocks.size() ? blocks[i] : std::string("(nothing)"));
        for (int f = 0; f < BOOK_FIELDS; ++f) check.characters += static_cast<long>(std::strlen(Book_Field(&b, f)));
    }
    if (blocks.size() != books.size()) note_book(check, std::to_string(books.size()) + " books", std::to_string(blocks.size()));
    return check;
}

// A list report of `books` (in the report's order), printed without boxes: one line a book with the
// fields of `fields` (BookRecord field indexes) in order. Books whose fields are all empty print an
// empty line and are passed over.
inline ReportCheck check_list_report(const std::string& pdf, const std::vector<BookRecord>& books,
                                     const std::vector<int>& fields, const std::string& heading) {
    std::vector<std::string> printed;
    for (const std::string& line : pdf_lines(pdf)) {
        const std::string bare = unblanked(line);
        if (bare.empty() || is_title_line(line) || is_footer(line) || bare == unblanked(heading)) continue;
        printed.push_back(bare);
    }
    ReportCheck check;
    size_t at = 0;
    for (const BookRecord& b : books) {
        std::string expected;
        for (const int f : fields) {
            expected += utf8_of_1252(Book_Field(&b, f));
            check.characters += static_cast<long>(std::strlen(Book_Field(&b, f)));
        }
        expected = unblanked(expected);
        if (expected.empty()) continue;
        note_book(check, expected, at < printed.size() ? printed[at] : std::string("(nothing)"));
        ++at;
    }
    if (at != printed.size()) note_book(check, std::to_string(at) + " lines", std::to_string(printed.size()));
    return check;
}

// Where the PDF's words stand, in points from the top-left corner of their page, over all pages.
struct PdfExtent {
    double page_width = 0, page_height = 0;   // of the last page
    double left = 1e9, top = 1e9, right = -1, bottom = -1;
    int words = 0;
};
inline PdfExtent pdf_text_extent(const std::string& pdf) {
    const std::string html = run_output("pdftotext -bbox '" + pdf + "' - 2>/dev/null");
    PdfExtent e;
    const auto number = [&](size_t from, const char* name) {
        const size_t at = html.find(std::string(name) + "=\"", from);
        return at == std::string::npos ? 0.0 : std::atof(html.c_str() + at + std::strlen(name) + 2);
    };
    for (size_t at = html.find("<page "); at != std::string::npos; at = html.find("<page ", at + 1)) {
        e.page_width = number(at, "width");
        e.page_height = number(at, "height");
    }
    for (size_t at = html.find("<word "); at != std::string::npos; at = html.find("<word ", at + 1)) {
        ++e.words;
        e.left = std::min(e.left, number(at, "xMin"));
        e.top = std::min(e.top, number(at, "yMin"));
        e.right = std::max(e.right, number(at, "xMax"));
        e.bottom = std::max(e.bottom, number(at, "yMax"));
    }
    return e;
}
constexpr double MM = 72.0 / 25.4;   // points in a millimetre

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
        reset_program_state();
        Build_Field_Table();
        ASSERT_EQ(rf_create(&file, db.c_str(), work, sizeof work), RF_OK);
        // Nothing a test did not script may wait for a user.
        msgbox_set_auto_answer(true);
        common_dialogs_set_auto_cancel(true);
        owner = create_window("REPORTTEST", "owner", WS_OVERLAPPED, 0, 0, 200, 100, nullptr);
        grid_window = create_window("REPORTTEST", "grid", WS_OVERLAPPED, 0, 0, 200, 100, nullptr);
        ASSERT_NE(owner, nullptr);
        ASSERT_NE(grid_window, nullptr);
    }
    void TearDown() override {
        reset_program_state();
        rf_close(&file);
        std::remove(db.c_str());
        Build_Field_Table();
    }

    void add(const BookRecord& book) {
        current_book = book;
        Point_Fields_At(&current_book);
        ASSERT_EQ(rf_add(&file, book_fields), RF_OK) << book.title;
        ++count;
    }
    void add(const TestBook& t) { add(to_record(t)); }
    // The books of a CSV file in the eight-column shape, normalised as the importer does; with
    // `clean_only`, rows the importer would warn about are left out. Returns false when unreadable.
    bool add_csv(const std::string& path, bool clean_only) {
        std::string csv;
        FILE* in = std::fopen(path.c_str(), "rb");
        if (in == nullptr) return false;
        char buffer[4096];
        for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, in)) > 0;) csv.append(buffer, n);
        std::fclose(in);
        CsvReader reader = Csv_Open(csv);
        std::vector<std::string> fields;
        long line = 0;
        while (Csv_Next_Row(reader, fields, line) == CSV_ROW) {
            if (Book_Csv_Is_Header(fields) || fields.size() != BOOK_FIELDS) continue;
            BookRecord book{};
            const BookImportResult imported = Book_From_Csv(fields, BookImportOptions{true, false}, book);
            if (imported.refused || (clean_only && !imported.warnings.empty())) continue;
            current_book = book;
            Point_Fields_At(&current_book);
            if (rf_add(&file, book_fields) != RF_OK) continue;   // a title stored twice
            ++count;
        }
        return true;
    }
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
