// The printer DC's document steps. A page is begun lazily, by the first drawing after a page ends.
#include <QPrinter>

#include "platform/win/dc_internal.h"
#include "platform/win/internal.h"
#include "platform/win/printer.h"

int start_doc(DeviceContext* dc, const char* name) {
    if (!dc || dc->target != DeviceContext::Printer || dc->doc_started) return -1;
    dc->printer->setDocName(from_1252(name ? name : ""));
    if (!dc->painter.begin(dc->printer.get())) {
        dc->failed = true;
        return -1;
    }
    dc->painter.setFont(dc->default_font);
    dc->doc_started = true;
    dc->page_pending = false;
    return 1;
}

int new_frame(DeviceContext* dc) {
    if (!dc || dc->target != DeviceContext::Printer || !dc->doc_started || dc->failed) return -1;
    // Ending a page that was never drawn on (two ends in a row) still yields that page.
    if (dc->page_pending && !dc->printer->newPage()) {
        dc->failed = true;
        return -1;
    }
    dc->page_pending = true;
    return 1;
}

int end_doc(DeviceContext* dc) {
    if (!dc || dc->target != DeviceContext::Printer || !dc->doc_started) return -1;
    const bool ok = dc->painter.end() && !dc->failed;
    dc->doc_started = false;
    return ok ? 1 : -1;
}

void delete_dc(DeviceContext* dc) {
    if (!dc) return;
    if (dc->target == DeviceContext::Printer && dc->doc_started) {
        dc->printer->abort();
        dc->painter.end();
    }
    dc_free(dc);
}
