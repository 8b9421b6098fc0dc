// Recorder (tests only): a log of everything the file services do that a power cut could lose
// or keep, in the order it was done, so that a test can rebuild the files as they might stand
// after a crash at any moment.
//
//   dos_record_start({"cat.db", "cat.db-journal"});   // the files that exist now, with their bytes
//   ... work on the files through dos_* ...
//   std::vector<DosEvent> log = dos_record_stop();
//
// File contents change by WRITE and SIZE events and become durable up to a SYNC of that file.
// Names change by NAME_ADD (a file made), NAME_REMOVE (deleted), NAME_MOVE (renamed) and NAME_LINK
// (a second name given), which become durable only with a DIR_SYNC. Files are told apart by an id of the recorder's own, given
// when a file is first seen: by EXISTING at the start, by NAME_ADD when it is made, or by OPEN
// when a file made outside the recorder is opened. Reads, seeks and locks change nothing on disk
// and are not logged. Only calls that succeeded are logged, with the bytes they really stored.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

enum DosEventKind : int {
    DOS_EVENT_EXISTING,     // name, file, bytes: a file there when recording started
    DOS_EVENT_OPEN,         // name, file: an existing file opened (its id, for later events)
    DOS_EVENT_NAME_ADD,     // name, file: a new, empty file under a new name
    DOS_EVENT_NAME_REMOVE,  // name
    DOS_EVENT_NAME_MOVE,    // name, to: the file `name` takes the name `to`, replacing any file there
    DOS_EVENT_NAME_LINK,    // name, to: the file `name` takes the second name `to`, which was free
    DOS_EVENT_DIR_SYNC,     // the names of the directory are durable
    DOS_EVENT_WRITE,        // file, offset, bytes
    DOS_EVENT_SIZE,         // file, offset: the file is cut or extended to `offset` bytes
    DOS_EVENT_SYNC,         // file: its contents so far are durable
};

struct DosEvent {
    DosEventKind kind = DOS_EVENT_WRITE;
    int file = -1;          // the recorder's id of the file
    std::string name;
    std::string to;
    int64_t offset = 0;
    std::vector<uint8_t> bytes;
};

// Starts a fresh log; each of `names` that exists is logged as EXISTING with its bytes.
void dos_record_start(const std::vector<std::string>& names);
// Stops recording and hands the log over.
std::vector<DosEvent> dos_record_stop();
// Events logged so far (while recording), e.g. to mark where an operation began and ended.
size_t dos_record_count();
