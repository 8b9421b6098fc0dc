// A report's print job: the print set-up dialog, the document on the printer DC it returns, and the
// ends of a job, finished or abandoned.
#pragma once

#include <cstdint>

#include "features/reports.h"
#include "features/reports_page.h"

constexpr const char* PRINTER_BOX_ERROR_TEXT = "Printer Box Error";
constexpr const char* PRINTER_BOX_ERROR_CAPTION = "Error";
constexpr const char* REPORT_FILE_ERROR_CAPTION = "File Error";

struct ReportJob {
    PrintDialogRequest setup;   // cleared before every use
    DeviceContext* dc;          // the printer DC while the job runs
    ReportPage page;
};

// Asks for the printer in the print set-up dialog, owned by `grid_window`, offering no page range
// and no selection; printing to a file is offered. True when the user confirmed and a printer DC
// came back.
bool Print_Setup(Window* grid_window, PrintDialogRequest& setup, bool* cancelled = nullptr);

// Print_Setup; when it fails, "Printer Box Error" owned by `grid_window`, and false; when the user
// cancelled the dialog, false without a word.
bool Begin_Report_Job(Window* grid_window, ReportJob& job);

// Starts the document "ShelfLog Report" and measures its page. When the printer refuses the
// document, "Printer Box Error" is shown, the DC released, and false returned.
bool Start_Report_Document(Window* grid_window, ReportJob& job, ReportPitch pitch);

// Ends the document and releases the DC. Returns 1; when the printer failed on the way (a page or the
// document could not be written), "Printer Box Error" is shown and 0 returned.
int Finish_Report_Job(Window* grid_window, ReportJob& job);

// A catalogue failure: `text` in a "File Error" box with the stop icon owned by `owner`, then the
// document ended and the DC released. Returns 0.
int Abandon_Report_Job(Window* owner, ReportJob& job, const char* text);

// How a report lays its books on pages: each page begins with the title line and `page_top`; books
// follow from `first_line`, each taking as many lines as `book_lines` says and `gap` empty lines
// after it. A book fits on a page when it and its gap end no lower than `full_line`; one that does
// not is put on the next page (a page always takes at least one book). A page with no room left for
// a book of `least_lines` lines is full. A page that ends gets its footer on the line where the next
// book would have started; the last page's on `last_footer_line`, or lower should its books reach
// further.
struct ReportPaging {
    int16_t key;                  // the order of the books
    int first_line;
    int gap;
    int least_lines;
    int full_line;
    int last_footer_line;
    int footer_leading;           // handed to Print_Footer
    const char* first_error;      // the File Error texts of a failed first step and a failed read
    const char* read_error;
    void (*page_top)(const void* context, DeviceContext* dc, const ReportPage& page);
    // The lines current_book takes, and its printing from `line` on.
    int (*book_lines)(const void* context, const ReportPage& page);
    void (*book)(const void* context, DeviceContext* dc, const ReportPage& page, int line);
    const void* context;          // handed to all three
};

// Prints every book of `source` in `paging.key`'s order onto the started document of `job` and ends
// the job (Finish_Report_Job). A failed first step or read abandons it with the paging's text owned
// by `owner`; a failed next step ends the books there. When the books end a page exactly, that
// page's footer closes the report: no page is begun for a footer alone.
int Print_Report_Pages(Window* owner, ReportJob& job, const ReportSource& source, const ReportPaging& paging);
