// Inside the platform layer: what the print system says about a queue and the jobs sent to it.
//
// The toolkit hands a finished document to the print system and does not say whether the system
// took it: a queue that refuses jobs, a queue removed meanwhile or a print system that has stopped
// all lose the document without a word. These questions go to the print system's own client
// library, loaded when first needed; where it is missing, no queue can exist either, and the
// answers say "cannot tell".
#pragma once

#include <string>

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
