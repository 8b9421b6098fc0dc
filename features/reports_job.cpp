#include "features/reports_job.h"

#include <algorithm>
#include <cstring>

#include "books/book_record.h"
#include "platform/win/progress.h"
#include "session/grid.h"

namespace {

void release(ReportJob& job) {
    delete_dc(job.dc);   // the DC owns everything the print dialog handed out
    job.dc = nullptr;
    job.setup.printer_dc = nullptr;
}

void printer_box_error(Window* grid_window) {
    message_box(grid_window, PRINTER_BOX_ERROR_TEXT, PRINTER_BOX_ERROR_CAPTION, MB_OK | MB_ICONNONE);
}

}  // namespace

bool Print_Setup(Window* grid_window, PrintDialogRequest& setup, bool* cancelled) {
    std::memset(&setup, 0, sizeof setup);
    // Print to File stays: without it a user who has no printer could print nothing.
    setup.flags = PD_RETURNDC | PD_NOPAGENUMS | PD_NOSELECTION;
    const bool confirmed = print_dialog(grid_window, setup);
    if (cancelled != nullptr) *cancelled = !confirmed;
    if (confirmed && setup.printer_dc != nullptr) return true;
    delete_dc(setup.printer_dc);
    setup.printer_dc = nullptr;
    return false;
}

bool Begin_Report_Job(Window* grid_window, ReportJob& job) {
    std::memset(&job, 0, sizeof job);
    bool cancelled = false;
    if (!Print_Setup(grid_window, job.setup, &cancelled)) {
        // A dialog the user cancelled is no error: nothing is printed, nothing said.
        if (!cancelled) printer_box_error(grid_window);
        return false;
    }
    job.dc = job.setup.printer_dc;
    return true;
}

bool Start_Report_Document(Window* grid_window, ReportJob& job, ReportPitch pitch) {
    if (start_doc(job.dc, REPORT_JOB_NAME) <= 0) {
        release(job);
        printer_box_error(grid_window);
        return false;
    }
    // Texts are drawn over the cell boxes, which they touch when the font has no external leading:
    // they must not paint their cells' background over the lines.
    set_bk_mode(job.dc, TRANSPARENT);
    job.page = Measure_Report_Page(job.dc, pitch);
    return true;
}

int Finish_Report_Job(Window* grid_window, ReportJob& job) {
    const bool printed = end_doc(job.dc) > 0;
    release(job);
    if (printed) return 1;
    printer_box_error(grid_window);
    return 0;
}

int Abandon_Report_Job(Window* owner, ReportJob& job, const char* text) {
    message_box(owner, text, REPORT_FILE_ERROR_CAPTION, MB_OK | MB_ICONSTOP);
    end_doc(job.dc);
    release(job);
    return 0;
}

namespace {

// While a report is drawn: a progress box with Cancel, and the grid painting the rows it has (a
// read of the grid would move the report's place in its index).
class ReportProgress {
public:
    ReportProgress(Window* owner, const ReportSource& source, const ReportPaging& paging) : paging(paging) {
        int32_t books = 0;
        if (rf_count(source.file, paging.key, &books) == RF_OK) this->books = books;
        grid_reads_held = true;
        box = progress_open(owner, "Printing Report", 1);
    }
    ~ReportProgress() {
        progress_close(box);
        grid_reads_held = false;
    }
    // After the first book, the pages the books will take, from its lines.
    void measure(int lines) {
        if (pages > 0) return;
        const int per_page = std::max(1, (paging.full_line - paging.first_line) / std::max(1, lines + paging.gap));
        pages = std::max<int32_t>(1, (books + per_page - 1) / per_page);
    }
    // A page has ended: false when the user cancelled.
    bool page_done(int done) { return progress_step(box, "Page", done, std::max<int32_t>(pages, done)); }

private:
    const ReportPaging& paging;
    ProgressBox* box = nullptr;
    int32_t books = 0;
    int32_t pages = 0;
};

// The user cancelled: the job is given up without a word, nothing of it printed.
int cancel_report(ReportJob& job) {
    release(job);
    return 1;
}

}  // namespace

int Print_Report_Pages(Window* owner, ReportJob& job, const ReportSource& source, const ReportPaging& paging) {
    DeviceContext* dc = job.dc;
    const ReportPage& page = job.page;
    ReportProgress progress(owner, source, paging);

    Point_Fields_At(&current_book);
    Print_Title_Line(dc, page, source.file_name);
    if (rf_step(source.file, paging.key, RF_FIRST) != RF_OK) return Abandon_Report_Job(owner, job, paging.first_error);
    paging.page_top(paging.context, dc, page);

    int line = paging.first_line;
    int page_number = 1;
    bool page_open = true;   // something stands on the page the footer has not closed yet
    // Ends the page with its footer on `line` and begins the next one's top.
    bool cancelled = false;
    const auto end_page = [&] {
        Print_Footer(dc, page, line, paging.footer_leading, page_number);
        new_frame(dc);
        cancelled = !progress.page_done(page_number);
        ++page_number;
        page_open = false;
    };
    const auto begin_page = [&] {
        Print_Title_Line(dc, page, source.file_name);
        paging.page_top(paging.context, dc, page);
        page_open = true;
        line = paging.first_line;
    };
    for (;;) {
        if (rf_read(source.file, book_fields) != RF_OK) return Abandon_Report_Job(owner, job, paging.read_error);
        const int lines = paging.book_lines(paging.context, page);
        progress.measure(lines);
        if (line > paging.first_line && line + lines + paging.gap > paging.full_line) {
            end_page();
            if (cancelled) return cancel_report(job);
            begin_page();
        }
        paging.book(paging.context, dc, page, line);
        line += lines + paging.gap;
        if (line + paging.least_lines + paging.gap > paging.full_line) {
            end_page();
            if (cancelled) return cancel_report(job);
            if (rf_step(source.file, paging.key, RF_NEXT) != RF_OK) break;
            begin_page();
            continue;
        }
        if (rf_step(source.file, paging.key, RF_NEXT) != RF_OK) break;
    }
    if (page_open) {
        if (line < paging.last_footer_line) line = paging.last_footer_line;
        Print_Footer(dc, page, line, paging.footer_leading, page_number);
        new_frame(dc);
        progress.page_done(page_number);   // the last page: the report is whole, a Cancel comes too late
    }
    return Finish_Report_Job(source.grid_window, job);
}
