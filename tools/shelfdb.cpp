// The command table, the help text and the shared ways of failing.
#include "tools/shelfdb.h"

#include <signal.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "engine/hdr.h"
#include "engine/rf.h"
#include "platform/dos/dos.h"
#include "shelflog_version.h"

// Runs one shelfdb command and gives the commands their shared opening, help and failure messages.
// shelfdb_main calls run, which takes a leading --shared, answers help and version itself, and
// otherwise finds the command by name in this table and hands it the arguments after that name. A
// command returns one of the SHELFDB_ exit codes, which shelfdb_main passes on once standard
// output is flushed. shelfdb_shared has to be set before a command opens its catalogue, because
// the open helpers read it at each call. The help is printed from these same tables, so a new row
// is both runnable and listed.
const ShelfdbCommand shelfdb_commands[] = {
    {"create", "FILE", "create a new, empty catalogue file (never overwrites one)", shelfdb_create},
    {"info", "FILE", "print the number of books, how full the file is and its header fields", shelfdb_info},
    {"list", "FILE [--key K]", "print the books in the order of key K (1 title .. 7 location)", shelfdb_list},
    {"find", "FILE TEXT [--field F] [--csv]", "print the books whose fields contain TEXT (any case); exit 1 when none does",
     shelfdb_find},
    {"import", "FILE CSV [OPTIONS]", "add the books of a CSV or TSV file, '-' for standard input (creates FILE)",
     shelfdb_import},
    {"export", "FILE [--key K] [--format F] [--salvage]", "write the books as csv (default), tsv or json in key K's order",
     shelfdb_export},
    {"check", "FILE", "verify the whole index tree and the books: ok (exit 0) or the first damage (exit 1)",
     shelfdb_check},
    {"dump", "FILE [--index N]", "print every tree entry in tree order, or those of index N", shelfdb_dump},
    {"recover", "FILE NEWFILE", "build a new catalogue from every readable book of a damaged one", shelfdb_recover},
};
const int shelfdb_command_count = sizeof shelfdb_commands / sizeof shelfdb_commands[0];

const ShelfdbExitCode shelfdb_exit_codes[] = {
    {SHELFDB_OK, "success"},
    {SHELFDB_FAILED, "the command failed (a write, a full disk or catalogue, damage found), with one line on "
                     "standard error naming what failed and why; find: no book matched"},
    {SHELFDB_USAGE, "the command line is wrong"},
    {SHELFDB_REFUSED, "import: some rows were refused; every other row was stored"},
    {SHELFDB_CANNOT_OPEN, "the catalogue could not be opened: no such file, permission denied, is a directory, "
                          "not a catalogue, in use by another program, damaged or needs recovery"},
    {SHELFDB_INTERRUPTED, "import: stopped by Ctrl+C (or SIGTERM, SIGHUP); the books of the rows before the stop "
                          "are stored and safe"},
};
const int shelfdb_exit_code_count = sizeof shelfdb_exit_codes / sizeof shelfdb_exit_codes[0];

namespace {

// Prints `text` after `indent` blanks, broken between words into lines of at most 79 characters;
// the first line goes on after `first` characters already printed on it.
void print_wrapped(const char* text, int indent, int first) {
    // Counts the characters already on the current line; a value equal to `indent` means that no
    // word stands on it yet.
    int column = first;
    for (const char* p = text; *p != '\0';) {
        const char* end = p;
        while (*end != '\0' && *end != ' ') ++end;
        const int length = static_cast<int>(end - p);
        // The 1 is the blank before the word. At column 70 a word of 8 gives 70 + 1 + 8 = 79 and
        // stays, a word of 9 gives 80 and moves to the next line. Without the test against
        // `indent`, a word too long for any line would first leave an empty line behind; so it is
        // printed whole and overruns.
        if (column > indent && column + 1 + length > 79) {
            std::printf("\n%*s", indent, "");
            column = indent;
        } else if (column > indent) {
            std::putchar(' ');
            ++column;
        }
        std::printf("%.*s", length, p);
        column += length;
        // Steps over a single blank but stays on the terminating null, so the loop ends there
        // instead of reading past the text.
        p = *end == ' ' ? end + 1 : end;
    }
    std::putchar('\n');
}

void print_help() {
    std::printf("Usage: shelfdb [--shared] COMMAND ARGUMENTS...\n"
                "       shelfdb --help | --version\n"
                "       shelfdb import --help\n"
                "\n"
                "Creates, inspects, verifies, fills and searches SHELFLog catalogue files.\n"
                "\n"
                "  --shared             open the catalogue in shared access, so that several\n"
                "                       processes can use it at once; each operation waits while\n"
                "                       another process is in the middle of one\n"
                "\n"
                "Commands:\n");
    for (int i = 0; i < shelfdb_command_count; ++i) {
        const ShelfdbCommand& c = shelfdb_commands[i];
        shelfdb_print_help_entry((std::string(c.name) + " " + c.arguments).c_str(), c.summary);
    }
    std::printf("\nExit status:\n");
    for (int i = 0; i < shelfdb_exit_code_count; ++i) {
        std::printf("  %d  ", shelfdb_exit_codes[i].code);
        print_wrapped(shelfdb_exit_codes[i].meaning, 5, 5);
    }
}

// The statuses that shelfdb_open_failed words as "damaged: ..."; any other status it has no
// wording for is shown by its status text alone.
bool is_damage(int16_t status) {
    return status == RF_TREE_DAMAGED || status == RF_PIECE_GAP || status == RF_BAD_CHECKSUM ||
           status == RF_SHORT_READ || status == RF_SLOT_LOST || status == RF_BAD_HEADER;
}

}  // namespace

int shelfdb_header_kind(const char* name) {
    FILE* f = std::fopen(name, "rb");
    if (f == nullptr) return -1;
    unsigned char bytes[HEADER_SIZE];
    const size_t n = std::fread(bytes, 1, sizeof bytes, f);
    std::fclose(f);
    if (n == 0) return 0;
    // A file shorter than a header is kind 1 without a look at its letters, since the marker
    // offsets may lie beyond the bytes that were read.
    if (n < sizeof bytes) return 1;
    for (int i = 0; i < HDR_MARKERS; ++i)
        if (bytes[hdr_marker_offset[i]] != static_cast<unsigned char>(hdr_marker_letter[i])) return 1;
    return 2;
}

bool shelfdb_shared = false;

void shelfdb_print_help_entry(const char* head, const char* text) {
    constexpr int TEXT_COLUMN = 24;
    const int length = std::printf("  %s", head);
    // printf returns the characters written, the two leading blanks included. "info FILE" gives
    // 11, so 13 blanks follow and the text starts after 24 characters. A head of 23 still leaves
    // one blank; from 24 on there would be none, so the text moves to a line of its own, indented
    // by the same 24.
    if (length + 1 > TEXT_COLUMN) std::printf("\n%*s", TEXT_COLUMN, "");
    else std::printf("%*s", TEXT_COLUMN - length, "");
    print_wrapped(text, TEXT_COLUMN, TEXT_COLUMN);
}

int16_t shelfdb_open(RecordFile* file, const char* name, char* work_buffer, int16_t work_buffer_size) {
    if (shelfdb_shared) return rf_open_shared(file, name, work_buffer, work_buffer_size);
    return rf_open(file, name, work_buffer, work_buffer_size);
}

int16_t shelfdb_open_to_read(RecordFile* file, const char* name, char* work_buffer, int16_t work_buffer_size) {
    // A command that only reads never writes, a journal to finish included: that is reported. In
    // shared access it holds the file lock together with other readers, never with a writer.
    const int16_t opened = shelfdb_shared ? rf_open_shared_readonly(file, name, work_buffer, work_buffer_size)
                                          : rf_open_readonly(file, name, work_buffer, work_buffer_size);
    // Called whether or not the open succeeded, and before the status goes back, so a note about
    // the journal appears above the line that shelfdb_open_failed prints.
    shelfdb_journal_note(file, name);
    return opened;
}

// The failure helpers call this before their own line, so that a report about a side file comes
// ahead of the failure. shelfdb_main calls it once more after the command, for reports that
// nothing has printed by then.
void shelfdb_side_reports() {
    char report[RF_FILE_NAME_SIZE + 128];
    while (rf_take_side_report(report, sizeof report)) std::fprintf(stderr, "shelfdb: %s\n", report);
}

void shelfdb_journal_note(const RecordFile* file, const char* name) {
    shelfdb_side_reports();
    const char* note = rf_journal_note(file);
    if (note[0] != '\0') std::fprintf(stderr, "shelfdb: %s: %s\n", name, note);
}

// Looks for the cause in two stages. The state of the name on disk comes first, because "no such
// file" tells a user more than an engine status does. Only when that leaves `cause` empty, as for
// a file that can be read and written, do the header bytes and the status decide. `to_write` tells
// whether the command needed to write: a read-only file explains the failure only then or in
// shared access.
int shelfdb_open_failed(const char* file_name, int16_t status, bool to_write) {
    shelfdb_side_reports();
    std::string cause;
    switch (dos_name_state(file_name)) {
        case DOS_NAME_MISSING: cause = "no such file"; break;
        case DOS_NAME_NO_ACCESS: cause = "permission denied"; break;
        case DOS_NAME_DIRECTORY: cause = "is a directory"; break;
        case DOS_NAME_NOT_A_FILE: cause = "not a catalogue (not a regular file)"; break;
        case DOS_NAME_READ_ONLY:
            // Shared access takes its locks through a file opened for writing.
            if (to_write || shelfdb_shared) cause = "permission denied (the file is read-only)";
            break;
        case DOS_NAME_READ_WRITE: break;
    }
    // The order of these tests matters. Locks come first, then the header kind, then damage: an
    // empty file whose open gave RF_SHORT_READ is called "not a catalogue (the file is empty)" and
    // not damaged, although is_damage holds for that status.
    if (cause.empty()) {
        const int kind = shelfdb_header_kind(file_name);
        // An open refused on a file that this process may use is refused by the lock of another
        // opener: the file services report it as a failed open.
        if (status == RF_OPEN_LOCK_FAILED || status == RF_LOCK_FAILED || (status == RF_NOT_FOUND && kind == 2))
            cause = "in use by another program";
        else if (kind == 0)
            cause = "not a catalogue (the file is empty)";
        else if (kind == 1)
            cause = "not a catalogue";
        else if (status == RF_NEEDS_RECOVERY)
            cause = "needs recovery: a crash left changes in its journal to apply first; a command that "
                    "changes the catalogue (or the program) applies them, with write access to the file and its "
                    "folder";
        else if (is_damage(status))
            cause = "damaged: " + shelfdb_status_text(status);
        else
            cause = shelfdb_status_text(status);
    }
    std::fprintf(stderr, "shelfdb: open %s: %s\n", file_name, cause.c_str());
    return SHELFDB_CANNOT_OPEN;
}

// Each wording keeps the engine's name and number, so that a plain sentence can still be traced to
// the exact status.
std::string shelfdb_status_text(int16_t status) {
    const std::string name = rf_status_name(status);
    const std::string number = std::to_string(status);
    if (status == RF_NO_BLOCKS) return "the catalogue is full: 32,767 blocks (" + name + " " + number + ")";
    if (status == RF_DISK_FULL) return "the disk is full (" + name + " " + number + ")";
    if (status == RF_UNSAFE_JOURNAL)
        return "its journal cannot be made safely, so no change is made (" + name + " " + number + ")";
    return name + " (" + number + ")";
}

int shelfdb_fail(const char* what, const char* file_name, int16_t status) {
    shelfdb_side_reports();
    std::fprintf(stderr, "shelfdb: %s %s: %s\n", what, file_name, shelfdb_status_text(status).c_str());
    return SHELFDB_FAILED;
}

// Takes no status, because a walk cut short by a broken node ends with RF_NOT_FOUND like a
// complete one; the text is therefore made from RF_TREE_DAMAGED.
int shelfdb_damaged_walk(const char* what, const char* file_name) {
    std::fprintf(stderr,
                 "shelfdb: %s %s: damaged: %s; the books after the damage were left out "
                 "('shelfdb recover' saves every readable book)\n",
                 what, file_name, shelfdb_status_text(RF_TREE_DAMAGED).c_str());
    return SHELFDB_FAILED;
}

int shelfdb_flush_output() {
    // A write that failed earlier leaves the stream's error flag set even when this last fflush
    // succeeds, which is why ferror is asked too. errno is cleared first so that a stale value is
    // not named as the cause; when it is still 0 afterwards, the message says only that the output
    // was not written.
    errno = 0;
    if (std::fflush(stdout) == 0 && !std::ferror(stdout)) return SHELFDB_OK;
    const int e = errno;
    std::fprintf(stderr, "shelfdb: write standard output: %s\n",
                 e == ENOSPC ? "the disk is full" : e != 0 ? std::strerror(e) : "the output was not written");
    return SHELFDB_FAILED;
}

int shelfdb_usage_error(const char* message) {
    std::fprintf(stderr, "shelfdb: %s\nTry 'shelfdb --help'.\n", message);
    return SHELFDB_USAGE;
}

int shelfdb_expect_arguments(const char* command, int argc, int count) {
    if (argc == count) return SHELFDB_OK;
    char message[128];
    // With a count of 1 and three arguments for info this reads "info takes 1 argument, not 3".
    std::snprintf(message, sizeof message, "%s takes %d argument%s, not %d", command, count,
                  count == 1 ? "" : "s", argc);
    return shelfdb_usage_error(message);
}

namespace {

int run(int argc, char** argv) {
    // Recognised only as the first argument. Moving argc and argv on by one lets the rest work as
    // if it had not been there: in `shelfdb --shared list books.db`, argv[1] becomes "list".
    if (argc >= 2 && std::strcmp(argv[1], "--shared") == 0) {
        shelfdb_shared = true;
        --argc;
        ++argv;
    }
    // Tested after the shift, so that `shelfdb --shared` alone is also reported as lacking a
    // command.
    if (argc < 2) return shelfdb_usage_error("no command given");
    const char* name = argv[1];
    if (std::strcmp(name, "--help") == 0 || std::strcmp(name, "-h") == 0) {
        print_help();
        return SHELFDB_OK;
    }
    if (std::strcmp(name, "--version") == 0) {
        std::printf("shelfdb (SHELFLog) %s\n", SHELFLOG_VERSION);
        return SHELFDB_OK;
    }
    for (int i = 0; i < shelfdb_command_count; ++i) {
        const ShelfdbCommand& c = shelfdb_commands[i];
        // Names must match exactly. For `shelfdb list books.db --key 3`, argc is 5 and the command
        // gets 3 arguments, beginning with "books.db".
        if (std::strcmp(name, c.name) == 0) return c.run(argc - 2, argv + 2);
    }
    char message[160];
    // At most 100 characters of the name are shown, which keeps the whole message, quotes
    // included, within the buffer.
    std::snprintf(message, sizeof message, "unknown command '%.100s'", name);
    return shelfdb_usage_error(message);
}

}  // namespace

int shelfdb_main(int argc, char** argv) {
    // A file that grows past the size limit fails its write instead of ending the process, so that
    // the failure is reported and the catalogue closed.
    signal(SIGXFSZ, SIG_IGN);
    const int rc = run(argc, argv);
    shelfdb_side_reports();
    // Whatever a command printed must have reached its destination for it to have succeeded.
    const int flushed = shelfdb_flush_output();
    // A command's own failure code wins over lost output: an import that refused rows still exits
    // with 3, and the flush has already printed its own line.
    return rc == SHELFDB_OK ? flushed : rc;
}
