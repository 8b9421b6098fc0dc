// The recorder of dos_record.h: a log in memory, filled by the file services' hooks.
#include <sys/stat.h>

#include <cstdio>
#include <map>
#include <utility>

#include "platform/dos/dos_record.h"
#include "platform/dos/dos_record_internal.h"

namespace {

using Inode = std::pair<uint64_t, uint64_t>;  // device, inode

// The ids are keyed by device and inode rather than by name, so a file keeps its id through
// renames and under a second name. Ids count up from 0 and are not reused within a recording.
struct Recorder {
    bool on = false;
    std::vector<DosEvent> log;
    std::map<Inode, int> ids;
    int next_id = 0;
};

Recorder& recorder() {
    static Recorder r;
    return r;
}

bool inode_of_handle(int16_t handle, Inode* out) {
    struct stat st;
    if (fstat(handle, &st) != 0) return false;
    *out = {static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)};
    return true;
}

// The id of the file behind `handle`, -1 when it cannot be told.
int id_of(int16_t handle) {
    Inode inode;
    if (!inode_of_handle(handle, &inode)) return -1;
    const auto it = recorder().ids.find(inode);
    return it == recorder().ids.end() ? -1 : it->second;
}

// Replaces any id the inode already had. A file system may give a deleted file's inode number to a
// new file, which must not inherit the old file's id.
int fresh_id(const Inode& inode) {
    Recorder& r = recorder();
    const int id = r.next_id++;
    r.ids[inode] = id;
    return id;
}

DosEvent event(DosEventKind kind) {
    DosEvent e;
    e.kind = kind;
    return e;
}

void add(DosEvent e) { recorder().log.push_back(std::move(e)); }

}  // namespace

// Starting again throws away an earlier log and its ids. Names that are missing or not regular
// files are skipped without an event.
void dos_record_start(const std::vector<std::string>& names) {
    Recorder& r = recorder();
    r = Recorder{};
    r.on = true;
    for (const std::string& name : names) {
        struct stat st;
        if (stat(name.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
        DosEvent e = event(DOS_EVENT_EXISTING);
        e.file = fresh_id({static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)});
        e.name = name;
        if (FILE* f = std::fopen(name.c_str(), "rb")) {
            int c;
            while ((c = std::fgetc(f)) != EOF) e.bytes.push_back(static_cast<uint8_t>(c));
            std::fclose(f);
        }
        add(std::move(e));
    }
}

std::vector<DosEvent> dos_record_stop() {
    Recorder& r = recorder();
    // The log has to be moved out before the reset on the next line, which would otherwise destroy
    // it. The reset also turns recording off and forgets the ids, so the count is 0 afterwards.
    std::vector<DosEvent> log = std::move(r.log);
    r = Recorder{};
    return log;
}

size_t dos_record_count() { return recorder().log.size(); }

bool dos_recording() { return recorder().on; }

void dos_record_opened(const char* name, int16_t handle) {
    if (!dos_recording()) return;
    Inode inode;
    if (!inode_of_handle(handle, &inode)) return;
    // A file that already has an id gets no second OPEN event, however often it is opened; its
    // later events go on using the first id.
    if (recorder().ids.count(inode) != 0) return;
    DosEvent e = event(DOS_EVENT_OPEN);
    e.file = fresh_id(inode);
    e.name = name;
    add(std::move(e));
}

void dos_record_created(const char* name, int16_t handle, bool existed) {
    if (!dos_recording()) return;
    // A create over an existing file is logged as a truncation. The open comes first because it
    // gives the file an id if it has none, which the SIZE event then looks up; no NAME_ADD is
    // logged, since the name was there before.
    if (existed) {
        dos_record_opened(name, handle);
        dos_record_size(handle, 0);
        return;
    }
    Inode inode;
    if (!inode_of_handle(handle, &inode)) return;
    DosEvent e = event(DOS_EVENT_NAME_ADD);
    e.file = fresh_id(inode);
    e.name = name;
    add(std::move(e));
}

// `offset` must be the absolute place in the file, which the writer finds out before writing, as
// the file position has moved on by now. The bytes are copied, so the caller may reuse its buffer
// at once. A write that stored nothing leaves no event.
void dos_record_write(int16_t handle, int64_t offset, const void* src, uint32_t count) {
    if (!dos_recording() || count == 0) return;
    DosEvent e = event(DOS_EVENT_WRITE);
    e.file = id_of(handle);
    e.offset = offset;
    const auto* p = static_cast<const uint8_t*>(src);
    e.bytes.assign(p, p + count);
    add(std::move(e));
}

// The new length travels in the event's `offset` field.
void dos_record_size(int16_t handle, int64_t size) {
    if (!dos_recording()) return;
    DosEvent e = event(DOS_EVENT_SIZE);
    e.file = id_of(handle);
    e.offset = size;
    add(std::move(e));
}

void dos_record_sync(int16_t handle) {
    if (!dos_recording()) return;
    DosEvent e = event(DOS_EVENT_SYNC);
    e.file = id_of(handle);
    add(std::move(e));
}

// The event carries only the name, and its `file` stays -1. The inode's id is kept, because a
// handle still open on the deleted file can go on producing writes and syncs.
void dos_record_removed(const char* name) {
    if (!dos_recording()) return;
    DosEvent e = event(DOS_EVENT_NAME_REMOVE);
    e.name = name;
    add(std::move(e));
}

void dos_record_moved(const char* from, const char* to) {
    if (!dos_recording()) return;
    DosEvent e = event(DOS_EVENT_NAME_MOVE);
    e.name = from;
    e.to = to;
    add(std::move(e));
}

// No id is given here: both names lead to the same inode, so opening `to` later finds the id of
// `from` if that file has one.
void dos_record_linked(const char* from, const char* to) {
    if (!dos_recording()) return;
    DosEvent e = event(DOS_EVENT_NAME_LINK);
    e.name = from;
    e.to = to;
    add(std::move(e));
}

// The event does not say which directory was synced.
void dos_record_dir_synced() {
    if (!dos_recording()) return;
    add(event(DOS_EVENT_DIR_SYNC));
}
