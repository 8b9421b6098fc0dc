// The command table, the help text and the shared ways of failing.
#include "tools/shelfdb.h"

#include <cstdio>
#include <cstring>

#include "engine/rf.h"

namespace {

const ShelfdbCommand commands[] = {
    {"create", "FILE", "create a new, empty catalogue file (never overwrites one)", shelfdb_create},
    {"info", "FILE", "print the header fields and the size of a catalogue file", shelfdb_info},
    {"list", "FILE [--key K]", "print the books in the order of key K (1 title .. 7 location)", shelfdb_list},
    {"import", "FILE CSV [--truncate] [--raw]", "add the books of a CSV file (creates FILE if needed)",
     shelfdb_import},
    {"export", "FILE [--key K]", "write the books as CSV in the order of key K (default 1)", shelfdb_export},
    {"check", "FILE", "verify the whole index tree: ok (exit 0) or the first damage (exit 1)", shelfdb_check},
    {"dump", "FILE [--index N]", "print every tree entry in tree order, or those of index N", shelfdb_dump},
    {"recover", "FILE NEWFILE", "build a new catalogue from every readable book of a damaged one", shelfdb_recover},
};

void print_help() {
    std::printf("Usage: shelfdb [--shared] COMMAND ARGUMENTS...\n"
                "       shelfdb --help\n"
                "\n"
                "Creates and inspects SHELFLog catalogue files.\n"
                "\n"
                "  --shared             open the catalogue in shared access, so that several\n"
                "                       processes can use it at once; each operation waits while\n"
                "                       another process is in the middle of one\n"
                "\n"
                "Commands:\n");
    for (const ShelfdbCommand& c : commands) {
        char head[64];
        std::snprintf(head, sizeof head, "%s %s", c.name, c.arguments);
        std::printf("  %-20s %s\n", head, c.summary);
    }
    std::printf("\n"
                "Exit status: 0 on success; 1 when the command failed, with one line on standard\n"
                "error naming what failed and the engine status; 2 when the command line is wrong.\n"
                "check and dump: 1 when the file is damaged, 2 when it cannot be opened or read.\n");
}

}  // namespace

bool shelfdb_shared = false;

int16_t shelfdb_open(RecordFile* file, const char* name, char* work_buffer, int16_t work_buffer_size) {
    if (shelfdb_shared) return rf_open_shared(file, name, work_buffer, work_buffer_size);
    return rf_open(file, name, work_buffer, work_buffer_size);
}

int shelfdb_fail(const char* what, const char* file_name, int16_t status) {
    std::fprintf(stderr, "shelfdb: %s %s: %s (%d)\n", what, file_name, rf_status_name(status), status);
    return SHELFDB_FAILED;
}

int shelfdb_usage_error(const char* message) {
    std::fprintf(stderr, "shelfdb: %s\nTry 'shelfdb --help'.\n", message);
    return SHELFDB_USAGE;
}

int shelfdb_expect_arguments(const char* command, int argc, int count) {
    if (argc == count) return SHELFDB_OK;
    char message[128];
    std::snprintf(message, sizeof message, "%s takes %d argument%s, not %d", command, count,
                  count == 1 ? "" : "s", argc);
    return shelfdb_usage_error(message);
}

int shelfdb_main(int argc, char** argv) {
    if (argc >= 2 && std::strcmp(argv[1], "--shared") == 0) {
        shelfdb_shared = true;
        --argc;
        ++argv;
    }
    if (argc < 2) return shelfdb_usage_error("no command given");
    const char* name = argv[1];
    if (std::strcmp(name, "--help") == 0 || std::strcmp(name, "-h") == 0) {
        print_help();
        return SHELFDB_OK;
    }
    for (const ShelfdbCommand& c : commands) {
        if (std::strcmp(name, c.name) == 0) return c.run(argc - 2, argv + 2);
    }
    char message[160];
    std::snprintf(message, sizeof message, "unknown command '%.100s'", name);
    return shelfdb_usage_error(message);
}
