// The printer DC's document steps. A page is begun lazily, by the first drawing after a page ends.
//
// A document for a print queue is drawn into a PDF file of its own and handed to the print system
// when it ends. Both questions to the print system (does the queue take jobs, when the document
// starts, asked with its paper when the DC is made; does it take this one, at the end) run off the
// window's thread with a bound, so that a print system that has stopped answering fails the
// document instead of freezing the window.
#include <QPdfWriter>

#include <cstdio>

#include "platform/win/dc_internal.h"
#include "platform/win/internal.h"
#include "platform/win/print_ask.h"
#include "platform/win/print_spooler.h"
#include "platform/win/printer.h"
#include "platform/win/seams.h"

namespace {

std::vector<PrintedJob>& jobs() {
    static std::vector<PrintedJob> all;
    return all;
}

PrintedJob* job_of(const DeviceContext* dc) {
    if (dc->job < 0 || dc->job >= static_cast<int>(jobs().size())) return nullptr;
    return &jobs()[static_cast<size_t>(dc->job)];
}

// Only a test reads the log: without one, a document keeps no copy of what it printed.
void open_job(DeviceContext* dc, const char* name) {
    if (test_seams == nullptr) return;
    PrintedJob job{};
    job.document = name;
    job.page_width = get_device_caps(dc, HORZRES);
    job.page_height = get_device_caps(dc, VERTRES);
    job.copies = dc->copies;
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

namespace {

// The queue the DC prints to takes jobs, as far as the print system answers within the bound of
// the DC's one question about it (the paper may have waited for it already).
bool queue_ready(DeviceContext* dc) {
    if (dc->queue.empty()) return true;
    if (dc->print_system_silent || dc->queue_facts == nullptr) return false;
    const std::optional<QueueFacts> facts = dc->queue_facts->wait();
    if (!facts) dc->print_system_silent = true;
    return facts.has_value() && facts->state == QueueState::Accepting;
}

// Hands the finished file to the queue: true when the print system took it as a job. The file is
// removed once it has been handed over, or given up, by the thread that hands it over.
bool hand_over(DeviceContext* dc) {
    dc->spool_handed = true;
    const std::string queue = dc->queue, path = dc->spool_file, title = dc->doc_name;
    const int copies = dc->queue_copies;
    const std::optional<int> job = print_ask<int>([queue, path, title, copies] {
        const int id = spooler_submit(queue, path, title, copies);
        std::remove(path.c_str());
        return id;
    });
    return job.has_value() && *job > 0;
}

// The DC's own copies of a PDF document: every page played again, in order, copies - 1 times.
bool play_copies(DeviceContext* dc) {
    if (dc->copies <= 1) return true;
    if (!dc->playing_page.empty()) dc->played_pages.push_back(std::move(dc->playing_page));
    for (int copy = 1; copy < dc->copies; ++copy) {
        for (const auto& page : dc->played_pages) {
            if (!dc->printer->newPage()) return false;
            for (const auto& draw : page) draw(dc->painter);
        }
    }
    return true;
}

}  // namespace

int start_doc(DeviceContext* dc, const char* name) {
    if (!dc || dc->target != DeviceContext::Printer || dc->doc_started || dc->failed) return -1;
    if (!queue_ready(dc)) {
        dc->failed = true;
        return -1;
    }
    dc->printer->setTitle(from_1252(name ? name : ""));
    dc->doc_name = dc->printer->title().toStdString();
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
    if (dc->copies > 1) {
        dc->played_pages.push_back(std::move(dc->playing_page));
        dc->playing_page.clear();
    }
    if (PrintedJob* job = job_of(dc)) {
        job->pages.push_back(std::move(job->unended));
        job->unended.clear();
    }
    return 1;
}

int end_doc(DeviceContext* dc) {
    if (!dc || dc->target != DeviceContext::Printer || !dc->doc_started) return -1;
    bool ok = !dc->failed && play_copies(dc);
    ok = dc->painter.end() && ok;
    if (ok && !dc->queue.empty()) ok = hand_over(dc);
    dc->doc_started = false;
    if (PrintedJob* job = job_of(dc)) job->ended = true;
    dc->job = -1;
    return ok ? 1 : -1;
}

void delete_dc(DeviceContext* dc) {
    if (!dc) return;
    if (dc->target == DeviceContext::Printer && dc->doc_started) {
        // An unfinished document is abandoned: its file is not left behind half written.
        dc->painter.end();
        if (!dc->output_file.empty()) std::remove(dc->output_file.c_str());
        dc->spool_handed = true;   // removed already
    }
    if (!dc->spool_file.empty() && !dc->spool_handed) std::remove(dc->spool_file.c_str());
    dc_free(dc);
}
