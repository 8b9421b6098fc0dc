// Inside the platform layer: what the print system says about a queue and the jobs sent to it.
//
// The toolkit hands a finished document to the print system and does not say whether the system
// took it: a queue that refuses jobs, a queue removed meanwhile or a print system that has stopped
// all lose the document without a word. These questions go to the print system's own client
// library, loaded when first needed; where it is missing, no queue can exist either, and the
// answers say "cannot tell".
#pragma once

#include <string>
#include <vector>

enum class QueueState {
    Unknown,    // the print system cannot be asked (no client library)
    Missing,    // no such queue, or the print system does not answer
    Refusing,   // the queue exists but does not accept jobs
    Accepting,
};

QueueState spooler_queue_state(const std::string& queue);

// The highest id among this user's jobs on `queue`, finished ones included: 0 when there are none,
// -1 when the print system cannot be asked.
int spooler_newest_job(const std::string& queue);

// After a document was handed over: true when `queue` holds a job of this user newer than
// `newest_before` that was neither cancelled nor aborted. False when no such job exists or the
// print system does not answer.
bool spooler_job_taken(const std::string& queue, int newest_before);

// The queues the print system offers ("queue" or "queue/instance") and its default ("" for none).
// answered is false when the print system cannot be asked (no client library) or gave no list.
struct QueueList {
    bool answered = false;
    std::vector<std::string> names;
    std::string default_name;
};
QueueList spooler_queues();

// The paper `queue` prints on by default: "A4", "Letter", or "" when it is another or cannot be told.
std::string spooler_default_paper(const std::string& queue);

// What a document for `queue` needs to know before it begins, asked together: whether the queue
// takes jobs, and its own paper (as spooler_default_paper).
struct QueueFacts {
    QueueState state = QueueState::Unknown;
    std::string paper;
};
QueueFacts spooler_queue_facts(const std::string& queue);

// Hands the PDF file `path` to `queue` as a job named `title`, `copies` copies made by the print
// system: the job's id, or 0 when the queue did not take it (refused, gone, no print system).
int spooler_submit(const std::string& queue, const std::string& path, const std::string& title, int copies);
