// The printer DC's document steps. A page is begun lazily, by the first drawing after a page ends.
#include <QPrinter>

#include "platform/win/dc_internal.h"
#include "platform/win/internal.h"
#include "platform/win/printer.h"

namespace {

std::vector<PrintedJob>& jobs() {
    static std::vector<PrintedJob> all;
    return all;
}

PrintedJob* job_of(const DeviceContext* dc) {
    if (dc->job < 0 || dc->job >= static_cast<int>(jobs().size())) return nullptr;
    return &jobs()[static_cast<size_t>(dc->job)];
}

void open_job(DeviceContext* dc, const char* name) {
    PrintedJob job{};
    job.document = name;
    job.page_width = get_device_caps(dc, HORZRES);
    job.page_height = get_device_caps(dc, VERTRES);
    get_text_metrics(dc, &job.metrics);
    jobs().push_back(std::move(job));
    dc->job = static_cast<int>(jobs().size()) - 1;
}

}  // namespace

const std::vector<PrintedJob>& printed_jobs() { return jobs(); }
void printed_jobs_clear() { jobs().clear(); }

void printer_note_op(DeviceContext* dc, const DrawOp& op) {
    if (PrintedJob* job = job_of(dc)) job->unended.push_back(op);
}

int start_doc(DeviceContext* dc, const char* name) {
    if (!dc || dc->target != DeviceContext::Printer || dc->doc_started) return -1;
    dc->printer->setDocName(from_1252(name ? name : ""));
    if (!dc->painter.begin(dc->printer.get())) {
        dc->failed = true;
        return -1;
    }
    fit_fixed_pitch(dc->default_font, dc->printer.get());
    dc->painter.setFont(dc->default_font);
    dc->doc_started = true;
    dc->page_pending = false;
    open_job(dc, name ? name : "");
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
    if (PrintedJob* job = job_of(dc)) {
        job->pages.push_back(std::move(job->unended));
        job->unended.clear();
    }
    return 1;
}

int end_doc(DeviceContext* dc) {
    if (!dc || dc->target != DeviceContext::Printer || !dc->doc_started) return -1;
    const bool ok = dc->painter.end() && !dc->failed;
    dc->doc_started = false;
    if (PrintedJob* job = job_of(dc)) job->ended = true;
    dc->job = -1;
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
