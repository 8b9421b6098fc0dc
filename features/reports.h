// Printed reports of the open catalogue, chosen in File -> Reports: five list reports, one line per
// book in the order of one key, with or without a box around every cell, and the complete report,
// a block of five lines per book with all eight fields in title order.
#pragma once

#include <cstdint>

#include "engine/rf.h"
#include "platform/win/win.h"
#include "resources/ids.h"   // the report commands REPORT_*

// What a report prints from: the shell's open catalogue.
struct ReportSource {
    RecordFile* file;        // the open catalogue's handle
    const char* file_name;   // its name as the user gave it; null or "" when none is open
    int32_t count;           // books in it
    Window* grid_window;     // owns the print set-up dialog and the "Printer Box Error" box
};

// Prints list report `command` (REPORT_TITLE_FIRST_LAST..REPORT_LOCATION_TITLE), asking for the printer and whether to draw the boxes.
// Returns 0 when no catalogue is open or it is empty (nothing is asked), when the catalogue failed on
// the way (after its "File Error" box) or the printer did (after "Printer Box Error"); 1 when the
// report was printed or the user cancelled the print dialog.
int Print_Report(Window* owner, int command, const ReportSource& source);

// Prints the complete report (no grid question); the same results as Print_Report.
int Complete_Report(Window* owner, const ReportSource& source);
