// The printer DC: a DC (gdi.h) on printed pages with the document steps of the printing escapes.
//
// start_doc begins a job, new_frame ends the page drawn so far, end_doc ends the job. A page is
// begun lazily by the first drawing after start_doc or new_frame, so a job never ends with an empty
// page. Without a print server the pages go to a PDF file (print_dialog says which, testing.h lets
// tests name it). The default font of a printer DC is fixed-pitch, so that texts padded with blanks
// line up. get_device_caps answers the page's HORZRES / VERTRES in device pixels.
#pragma once

#include "platform/win/gdi.h"

// Each returns a positive value on success, a negative one on failure (no printer, write error).
int start_doc(DeviceContext* printer_dc, const char* document_name);
int new_frame(DeviceContext* printer_dc);
int end_doc(DeviceContext* printer_dc);
// Abandons an unfinished job and frees the DC (also for a finished one).
void delete_dc(DeviceContext* printer_dc);
