// The scale table (--scale): the engine beside SQLite-WAL (and the raw disk for adds) on catalogues of
// 2,000 books up to the engine's capacity (CAPACITY_BOOKS, a file all but full), to show which costs
// grow with the catalogue and which stay flat.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "bench/bench_bulk.h"

constexpr uint32_t SCALE_SIZES[] = {2000, 10000, 30000, CAPACITY_BOOKS};
constexpr uint32_t SCALE_ADDS = 200;        // durable adds timed at each size
constexpr uint32_t SCALE_FINDS = 300;
constexpr uint64_t STREAM_SCALE_FIND = 11;  // the draws of the authors found (also shelflog_find_bench)
constexpr int SCALE_PAINTS = 40;
constexpr int SCALE_OPENS = 3;

// Builds a catalogue of each size (up to `largest` books) for each contender, times the work on it
// `runs` times and prints the table. The catalogues go to `directory` and are removed afterwards
// unless `keep`. False when a contender failed (the failure is printed).
bool run_scale(const std::string& directory, uint32_t largest, int runs, bool keep);

// The child process of --scale-memory-of NAME --scale-path PATH: opens the catalogue, counts it,
// paints at the middle, finds and scans it, and prints "memory <KiB>" with the peak resident set.
int measure_scale_memory(const std::string& name, const std::string& path, uint32_t books);
