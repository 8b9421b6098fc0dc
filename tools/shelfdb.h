// shelfdb, the command-line companion: one command per run, `shelfdb COMMAND ARGS...`.
// A command is a function of the arguments after its name, listed in the table of shelfdb.cpp.
#pragma once

#include <cstdint>

#include "engine/rf.h"

constexpr int SHELFDB_OK = 0;
constexpr int SHELFDB_FAILED = 1;  // one line "shelfdb: <what failed>: <status name> (<number>)"
constexpr int SHELFDB_USAGE = 2;   // the command line itself is wrong
constexpr int SHELFDB_UNREADABLE = 2;  // check, dump: the file cannot be opened or read at all

struct ShelfdbCommand {
    const char* name;
    const char* arguments;  // as shown in the help, e.g. "FILE"
    const char* summary;    // one line for the help
    int (*run)(int argc, char** argv);  // argv[0] is the first argument after the command name
};

int shelfdb_main(int argc, char** argv);

// Set by the option --shared before the command: every command opens its catalogue in shared
// access, so that it can run while other processes use the same file.
extern bool shelfdb_shared;
// Opens an existing catalogue, in shared access when shelfdb_shared: the engine status.
int16_t shelfdb_open(RecordFile* file, const char* name, char* work_buffer, int16_t work_buffer_size);

// Prints the failure line for an engine status and returns SHELFDB_FAILED.
int shelfdb_fail(const char* what, const char* file_name, int16_t status);
// Prints "shelfdb: <message>" and where to find help; returns SHELFDB_USAGE.
int shelfdb_usage_error(const char* message);
// SHELFDB_OK when the command got exactly `count` arguments, else a usage error about `command`.
int shelfdb_expect_arguments(const char* command, int argc, int count);

// The commands, each in a file of its own.
int shelfdb_create(int argc, char** argv);  // shelfdb_file.cpp
int shelfdb_info(int argc, char** argv);    // shelfdb_file.cpp
int shelfdb_list(int argc, char** argv);    // shelfdb_list.cpp
int shelfdb_import(int argc, char** argv);  // shelfdb_import.cpp
int shelfdb_export(int argc, char** argv);  // shelfdb_export.cpp
int shelfdb_check(int argc, char** argv);   // shelfdb_check.cpp
int shelfdb_dump(int argc, char** argv);    // shelfdb_dump.cpp
int shelfdb_recover(int argc, char** argv); // shelfdb_recover.cpp
