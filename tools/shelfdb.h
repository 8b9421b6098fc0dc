// shelfdb, the command-line companion: one command per run, `shelfdb COMMAND ARGS...`.
// A command is a function of the arguments after its name, listed in the table of shelfdb.cpp.
#pragma once

#include <cstdint>
#include <string>

#include "engine/rf.h"

// Exit codes: the same failure gives the same code in every command.
constexpr int SHELFDB_OK = 0;
constexpr int SHELFDB_FAILED = 1;       // one line "shelfdb: <what failed> FILE: <cause>"; also damage found
constexpr int SHELFDB_USAGE = 2;        // the command line itself is wrong
constexpr int SHELFDB_REFUSED = 3;      // import: some rows were refused, the others stored
constexpr int SHELFDB_CANNOT_OPEN = 4;  // the catalogue could not be opened; the message names why
constexpr int SHELFDB_INTERRUPTED = 130;  // import stopped by Ctrl+C (128 + SIGINT, as shells report it)

struct ShelfdbExitCode {
    int code;
    const char* meaning;  // for the help and the manual page
};
extern const ShelfdbExitCode shelfdb_exit_codes[];
extern const int shelfdb_exit_code_count;

struct ShelfdbCommand {
    const char* name;
    const char* arguments;  // as shown in the help, e.g. "FILE"
    const char* summary;    // one line for the help
    int (*run)(int argc, char** argv);  // argv[0] is the first argument after the command name
};

// The command table, in the order the help lists it.
extern const ShelfdbCommand shelfdb_commands[];
extern const int shelfdb_command_count;

// An option of a command, for its help and the manual page.
struct ShelfdbOption {
    const char* name;     // e.g. "--from P"
    const char* summary;
};

int shelfdb_main(int argc, char** argv);

// One entry of a help text: "  HEAD", then TEXT from the 25th column on, wrapped under itself.
void shelfdb_print_help_entry(const char* head, const char* text);

// Set by the option --shared before the command: every command opens its catalogue in shared
// access, so that it can run while other processes use the same file.
extern bool shelfdb_shared;
// Opens an existing catalogue, in shared access when shelfdb_shared: the engine status.
int16_t shelfdb_open(RecordFile* file, const char* name, char* work_buffer, int16_t work_buffer_size);
// Prints each report about a side file left alone (rf_take_side_report) on standard error, once.
void shelfdb_side_reports();
// Says on standard error what the open found of a journal it left alone, when there is anything to say.
void shelfdb_journal_note(const RecordFile* file, const char* name);
// Opens an existing catalogue for a command that only reads it, so that a read-only file can be
// read; in shared access when shelfdb_shared, with the file lock taken for reading. It writes
// nothing, and a journal that a crash left to apply makes it fail with RF_NEEDS_RECOVERY. Says what
// it found of a journal it left alone.
// The engine status.
int16_t shelfdb_open_to_read(RecordFile* file, const char* name, char* work_buffer, int16_t work_buffer_size);

// After a failed open: prints "shelfdb: open FILE: <cause>" with the cause found from the file
// itself (no such file, permission denied, is a directory, ...) or from the engine's status (not a
// catalogue, in use by another program, damaged, needs recovery); returns SHELFDB_CANNOT_OPEN.
int shelfdb_open_failed(const char* file_name, int16_t status, bool to_write);

// What the first bytes of a file say it is: -1 cannot be read, 0 empty, 1 not our header's marker
// letters, 2 a catalogue's header (whatever its numbers).
int shelfdb_header_kind(const char* name);

// Why a catalogue could not be created under `name`: "is a directory", "no such directory" or
// "permission denied".
const char* shelfdb_create_cause(const char* name);

// What an engine status means to a user, e.g. "the catalogue is full: 32,767 blocks", or its name
// and number "RF_NO_DATA (-18)" when it has no plainer meaning.
std::string shelfdb_status_text(int16_t status);
// Prints "shelfdb: <what> FILE: <status text>" and returns SHELFDB_FAILED.
int shelfdb_fail(const char* what, const char* file_name, int16_t status);
// For a walk of an index that a broken node ended early: says that the books after it were left out
// and what saves them, and returns SHELFDB_FAILED.
int shelfdb_damaged_walk(const char* what, const char* file_name);
// Flushes standard output: SHELFDB_OK, or SHELFDB_FAILED after "shelfdb: write standard output: <cause>"
// when anything written to it was lost (a full disk, a closed pipe).
int shelfdb_flush_output();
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
int shelfdb_find(int argc, char** argv);    // shelfdb_find.cpp

// The options of import, for its help and the manual page.
extern const ShelfdbOption shelfdb_import_options[];
extern const int shelfdb_import_option_count;
