// The phases that each run in a catalogue or a process of their own: the cold position (a new
// process opening a catalogue without its position file), the batch imports (10,000 books, and a
// catalogue filled to the engine's capacity, with the bytes written to the device) and the check of
// the full catalogue (a new process, with its peak memory).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "bench/bench_contender.h"
#include "bench/bench_report.h"

constexpr uint32_t IMPORT_BOOKS = 10000;
// Generated books that fill the engine's 32,767 blocks, with room left for the scale table's adds:
// sized like the books of a real catalogue (about 330 bytes a book with their keys), about 99,000
// fill the file, as about 102,000 of a real 10,000-book export repeated do.
constexpr uint32_t CAPACITY_BOOKS = 97000;
constexpr int COLD_POSITIONS = 3;

// One cold position of the large catalogue at `path` (of `books` books) for contender c, recorded as
// `phase`: its position file is removed, and a new process opens the catalogue, steps to books/2
// (PHASE_POSITION_COLD) or to the first book (PHASE_FIRST_PAINT_COLD) and reads a screenful.
bool run_cold_position(Contender& c, Phase phase, const std::string& path, uint32_t books, bool first_run,
                       ContenderResults* r, Checks* checks);

// The child process of a cold position at `at`: prints "cold <seconds> <rows> <title of the first
// row>".
int cold_position_child(const std::string& name, const std::string& path, uint32_t at);

// A timed import of `books` books into a new catalogue at `path`, in one batch (one transaction),
// recorded as `phase` with the bytes written to the device. The catalogue is left for run_check.
bool run_import(Contender& c, Phase phase, const std::string& path, uint32_t books, ContenderResults* r,
                Checks* checks);

// The check of the catalogue at `path` in a new process: `shelfdb check` for the engine, PRAGMA
// integrity_check for SQLite. Records its time and the process's peak memory.
bool run_check(Contender& c, const std::string& path, ContenderResults* r);

// The child processes of the check, each printing the verdict and then "peak <KiB>", exit 0 when
// sound: the command (shelfdb check) run as a process of its own with its peak memory, and SQLite's
// integrity_check on `path`.
int peak_of_child(const std::vector<std::string>& command);
int integrity_check_child(const std::string& path);

std::unique_ptr<Contender> make_contender_named(const std::string& name);
