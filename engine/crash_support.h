// Helpers for the crash and fault tests: a workload of adds, updates and deletes that splits leaves,
// inner nodes and the root, the record contents it should leave after each step, a full audit of a
// file (tree, images, keys, free numbers) that also reads back what it holds, and the rebuilding of
// the files as a power cut could leave them from a log of the file services (dos_record.h).
#pragma once

#include <dirent.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "engine/ix_check.h"
#include "engine/op.h"
#include "engine/rf.h"
#include "platform/dos/dos.h"
#include "platform/dos/dos_record.h"

namespace crash {

// ---- The records: a unique code of up to 80 characters (long keys fill inner nodes quickly), a
// name that repeats, and a note that is no key.
struct Row {
    std::string name;
    std::string note;
    bool operator==(const Row&) const = default;
};
using Contents = std::map<std::string, Row>;  // code -> the rest

struct Item {
    char code[100];
    char name[40];
    char note[200];
};

struct Dictionary {
    Item item{};
    FieldDesc fields[4];
    Dictionary() {
        fields[0] = FieldDesc{'S', 'S', 'U', 100, 1, item.code};
        fields[1] = FieldDesc{'S', 'S', 'D', 40, 2, item.name};
        fields[2] = FieldDesc{'S', 'N', 'N', 200, 0, item.note};
        fields[3] = FieldDesc{'E', 'N', 'N', 0, 0, nullptr};
    }
    void set(const std::string& code, const Row& row) {
        std::memset(&item, 0, sizeof item);
        std::snprintf(item.code, sizeof item.code, "%s", code.c_str());
        std::snprintf(item.name, sizeof item.name, "%s", row.name.c_str());
        std::snprintf(item.note, sizeof item.note, "%s", row.note.c_str());
    }
};

// ---- The workload.
enum StepKind { ADD, UPDATE_NOTE, UPDATE_KEYS, DELETE };
struct Step {
    StepKind kind;
    std::string code;
    Row row;  // the new values (ADD, UPDATE_*)
};

// `count` steps from `seed`, starting from an empty file: about six adds in ten, the rest updates
// of the note alone, updates of both keys, and deletes, each of a record the steps before made.
inline std::vector<Step> workload(int count, unsigned seed) {
    std::mt19937 rng(seed);
    const auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
    const auto text = [&](int length) {
        std::string s;
        for (int i = 0; i < length; ++i) s += static_cast<char>('a' + pick(26));
        return s;
    };
    const auto note = [&]() { return pick(4) == 0 ? std::string() : text(pick(190)); };
    std::vector<Step> steps;
    std::vector<std::string> live;
    int serial = 0;
    for (int i = 0; i < count; ++i) {
        const int roll = pick(10);
        if (live.empty() || roll < 6) {
            // Random leading letters spread the inserts over the whole key range.
            const std::string code = text(6) + "-" + std::to_string(serial++) + "-" + text(50 + pick(35));
            steps.push_back({ADD, code, {"name" + std::to_string(pick(12)), note()}});
            live.push_back(code);
            continue;
        }
        const int at = pick(static_cast<int>(live.size()));
        const std::string code = live[at];
        if (roll < 8) {
            steps.push_back({roll == 6 ? UPDATE_NOTE : UPDATE_KEYS, code,
                             {"name" + std::to_string(pick(12)), note()}});
        } else {
            steps.push_back({DELETE, code, {}});
            live.erase(live.begin() + at);
        }
    }
    return steps;
}

// What the file holds after `step` was applied to `before`, when it succeeded.
inline Contents apply(Contents c, const Step& step) {
    switch (step.kind) {
    case ADD:
        c[step.code] = step.row;
        break;
    case UPDATE_NOTE:
        c[step.code].note = step.row.note;
        break;
    case UPDATE_KEYS:
        c[step.code] = step.row;
        break;
    case DELETE:
        c.erase(step.code);
        break;
    }
    return c;
}

// Runs one step through the public operations; its status.
inline int16_t run(RecordFile* file, Dictionary& d, const Step& step, const Contents& before) {
    if (step.kind == ADD) {
        d.set(step.code, step.row);
        return rf_add(file, d.fields);
    }
    const int16_t found = rf_find(file, 1, step.code.c_str(), 'S', RF_FIND_EQUAL);
    if (found != RF_OK) return found;
    if (step.kind == DELETE) return rf_delete(file, d.fields);
    Row row = step.row;
    if (step.kind == UPDATE_NOTE) row.name = before.at(step.code).name;
    d.set(step.code, row);
    return rf_update(file, d.fields);
}

// ---- The audit. Everything a reader relies on, and what the file holds: "" and `out` filled, or the
// first fault found.
std::string audit_read(RecordFile* file, Dictionary& d, Contents* out, bool sized);

// In shared access under one read bracket, so that no other process changes the file meanwhile and
// the handle starts from the file's own header. With `sized` every block the tree names must lie
// inside the file; without, blocks that only the handle's cache holds yet count too (a handle whose
// write of a committed block failed keeps it until it can write it).
inline std::string audit(RecordFile* file, Dictionary& d, Contents* out, bool sized = true) {
    const int16_t begun = op_begin_read(file);
    if (begun != RF_OK) return std::string("the read lock is refused: ") + rf_status_name(begun);
    std::string fault = audit_read(file, d, out, sized);
    op_end_read(file);
    return fault;
}

inline std::string audit_read(RecordFile* file, Dictionary& d, Contents* out, bool sized) {
    TreeCheck tree{};
    if (ix_check(file, sized ? dos_file_size(file->file_handle) : -1, &tree) != RF_OK)
        return std::string("tree: ") + tree.problem;
    Contents contents;
    std::set<std::pair<std::string, int32_t>> codes, names;
    std::set<int32_t> numbers;
    int16_t r = rf_step(file, RF_DATA_INDEX, RF_FIRST);
    for (; r == RF_OK; r = rf_step(file, RF_DATA_INDEX, RF_NEXT)) {
        const int32_t n = file->current_record;
        const int16_t read = rf_read(file, d.fields);
        if (read != RF_OK) return "record " + std::to_string(n) + " unreadable: " + rf_status_name(read);
        if (!contents.emplace(d.item.code, Row{d.item.name, d.item.note}).second)
            return "two records with code " + std::string(d.item.code);
        numbers.insert(n);
        codes.emplace(d.item.code, n);
        names.emplace(d.item.name, n);
        if (n >= file->next_record) return "record " + std::to_string(n) + " not below next_record";
    }
    if (r != RF_NOT_FOUND) return std::string("walking the records: ") + rf_status_name(r);
    const auto entries = [&](int16_t index, std::string* fault) {
        std::set<std::pair<std::string, int32_t>> seen;
        int16_t s = rf_step(file, index, RF_FIRST);
        for (; s == RF_OK; s = rf_step(file, index, RF_NEXT)) seen.emplace(file->op_key, file->current_record);
        if (s != RF_NOT_FOUND) *fault = "walking index " + std::to_string(index) + ": " + rf_status_name(s);
        return seen;
    };
    std::string fault;
    if (entries(1, &fault) != codes) return fault.empty() ? "index 1 disagrees with the records" : fault;
    if (entries(2, &fault) != names) return fault.empty() ? "index 2 disagrees with the records" : fault;
    for (const auto& e : entries(RF_FREE_INDEX, &fault))
        if (numbers.count(e.second) != 0) return "free number " + std::to_string(e.second) + " in use";
    if (!fault.empty()) return fault;
    *out = std::move(contents);
    return "";
}

// The first difference between two contents, for a readable failure.
inline std::string difference(const Contents& got, const Contents& want) {
    for (const auto& [code, row] : want) {
        const auto it = got.find(code);
        if (it == got.end()) return "lost " + code.substr(0, 12);
        if (!(it->second == row)) return "old values of " + code.substr(0, 12);
    }
    for (const auto& [code, row] : got)
        if (want.count(code) == 0) return "holds " + code.substr(0, 12);
    return "";
}

// ---- Files as a power cut may leave them.
using Files = std::map<std::string, std::vector<uint8_t>>;  // name -> bytes

enum Mode { PREFIX, SUBSET, REORDER, TORN, MODES };
inline const char* mode_name(Mode m) {
    static const char* const names[] = {"prefix", "subset", "reorder", "torn"};
    return names[m];
}

// The last part of a path: every file of a test lies in its one directory.
inline std::string leaf(const std::string& name) {
    const size_t slash = name.rfind('/');
    return slash == std::string::npos ? name : name.substr(slash + 1);
}

// The files as they may stand when power is lost just before event `cut` of `log`. Whatever a file
// held at its last sync before the cut stays; of its later writes and size changes, PREFIX keeps all,
// SUBSET a random subset in order, REORDER a random subset in random order (so an older write may
// land over a newer one), and TORN all but the last 1024-byte write, of which only one half reaches
// the disk. Names made, removed, moved or linked stay as they were at the last directory sync; the changes
// after it reach the disk in order, all of them for PREFIX and TORN, a random first part otherwise.
// False when TORN finds no such write (the state would repeat PREFIX).
inline bool crash_state(const std::vector<DosEvent>& log, size_t cut, Mode mode, std::mt19937& rng,
                        Files* out) {
    std::map<int, size_t> synced;  // file -> events before its last sync
    size_t dir_synced = 0;
    for (size_t i = 0; i < cut; ++i) {
        if (log[i].kind == DOS_EVENT_SYNC) synced[log[i].file] = i;
        if (log[i].kind == DOS_EVENT_DIR_SYNC) dir_synced = i;
    }
    std::map<int, std::vector<uint8_t>> bytes;
    std::map<std::string, int> names;
    std::vector<size_t> late_data, late_names;
    const auto apply_name = [&](const DosEvent& e) {
        if (e.kind == DOS_EVENT_NAME_ADD) {
            names[leaf(e.name)] = e.file;
        } else if (e.kind == DOS_EVENT_NAME_REMOVE) {
            names.erase(leaf(e.name));
        } else if (e.kind == DOS_EVENT_NAME_MOVE || e.kind == DOS_EVENT_NAME_LINK) {
            const auto it = names.find(leaf(e.name));
            if (it == names.end()) return;
            const int file = it->second;
            if (e.kind == DOS_EVENT_NAME_MOVE) names.erase(it);
            names[leaf(e.to)] = file;
        }
    };
    const auto apply_data = [&](const DosEvent& e, size_t from, size_t to) {
        std::vector<uint8_t>& b = bytes[e.file];
        if (e.kind == DOS_EVENT_SIZE) {
            b.resize(static_cast<size_t>(e.offset));
            return;
        }
        const size_t end = static_cast<size_t>(e.offset) + e.bytes.size();
        if (b.size() < end) b.resize(end);
        std::copy(e.bytes.begin() + static_cast<long>(from), e.bytes.begin() + static_cast<long>(to),
                  b.begin() + e.offset + static_cast<long>(from));
    };
    for (size_t i = 0; i < cut; ++i) {
        const DosEvent& e = log[i];
        switch (e.kind) {
        case DOS_EVENT_EXISTING:
            names[leaf(e.name)] = e.file;
            bytes[e.file] = e.bytes;
            break;
        case DOS_EVENT_OPEN:
            // A file made while nothing was recorded: its bytes are unknown, so it counts as empty.
            if (names.count(leaf(e.name)) == 0) names[leaf(e.name)] = e.file;
            break;
        case DOS_EVENT_NAME_ADD:
        case DOS_EVENT_NAME_REMOVE:
        case DOS_EVENT_NAME_MOVE:
        case DOS_EVENT_NAME_LINK:
            if (e.kind == DOS_EVENT_NAME_ADD) bytes[e.file];
            if (i < dir_synced) apply_name(e);
            else late_names.push_back(i);
            break;
        case DOS_EVENT_WRITE:
        case DOS_EVENT_SIZE: {
            const auto s = synced.find(e.file);
            if (s != synced.end() && i < s->second) apply_data(e, 0, e.bytes.size());
            else late_data.push_back(i);
            break;
        }
        default:
            break;
        }
    }

    size_t names_kept = late_names.size();
    if ((mode == SUBSET || mode == REORDER) && !late_names.empty()) names_kept = rng() % (late_names.size() + 1);
    for (size_t k = 0; k < names_kept; ++k) apply_name(log[late_names[k]]);

    std::vector<size_t> kept;
    size_t torn = SIZE_MAX;
    if (mode == PREFIX || mode == TORN) {
        kept = late_data;
        if (mode == TORN) {
            for (size_t k = kept.size(); k-- > 0;) {
                const DosEvent& e = log[kept[k]];
                if (e.kind == DOS_EVENT_WRITE && e.bytes.size() == 1024) {
                    torn = kept[k];
                    break;
                }
            }
            if (torn == SIZE_MAX) return false;
        }
    } else {
        for (size_t i : late_data)
            if (rng() % 2 == 0) kept.push_back(i);
        if (mode == REORDER) std::shuffle(kept.begin(), kept.end(), rng);
    }
    const bool first_half = rng() % 2 == 0;
    for (size_t i : kept) {
        const DosEvent& e = log[i];
        if (i == torn) apply_data(e, first_half ? 0 : 512, first_half ? 512 : 1024);
        else apply_data(e, 0, e.bytes.size());
    }
    out->clear();
    for (const auto& [name, file] : names) (*out)[name] = bytes[file];
    return true;
}

// Every regular file of the working directory.
inline std::vector<std::string> files_here() {
    std::vector<std::string> names;
    if (DIR* dir = opendir(".")) {
        while (const dirent* e = readdir(dir))
            if (e->d_type == DT_REG) names.emplace_back(e->d_name);
        closedir(dir);
    }
    return names;
}

// Replaces every file of the working directory by `files`.
inline void put_files(const Files& files) {
    for (const std::string& name : files_here()) std::remove(name.c_str());
    for (const auto& [name, bytes] : files) {
        FILE* f = std::fopen(name.c_str(), "wb");
        if (f == nullptr) continue;
        if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }
}

}  // namespace crash
