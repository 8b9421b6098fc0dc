// What the book commands share: opening a catalogue, the --key option and the walk of list and export.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "books/book_record.h"
#include "engine/node.h"
#include "tools/shelfdb.h"
#include "tools/shelfdb_books.h"
#include "tools/shelfdb_options.h"

namespace {

// Opens catalogues for reading and walks their books in key order. shelfdb_walk_books reads the
// command line and passes on to shelfdb_walk_catalogue, which reads one book after another into
// the global current_book and calls the BookWalk functions. A callback must use current_book
// before it returns, as the next read fills it again. The two buffers are shared by all opens made
// here, so catalogues opened with the same one must not be open together.
char work_buffer[BOOK_WORK_BUFFER_SIZE];
char any_image_buffer[MAX_DATA_LENGTH];

}  // namespace

int16_t shelfdb_open_books(RecordFile* file, const char* name, bool any_image) {
    Build_Field_Table();
    if (any_image) return shelfdb_open_to_read(file, name, any_image_buffer, sizeof any_image_buffer);
    return shelfdb_open_to_read(file, name, work_buffer, sizeof work_buffer);
}

bool shelfdb_key_value(const char* command, const char* value, int16_t& key) {
    // Exactly one digit is accepted, so "07" and "10" are refused as well as "0".
    if (std::strlen(value) == 1 && value[0] >= '1' && value[0] < '1' + BOOK_KEYS) {
        key = static_cast<int16_t>(value[0] - '0');
        return true;
    }
    char message[160];
    std::snprintf(message, sizeof message, "%s: --key takes a key number 1 to %d, not '%.40s'", command, BOOK_KEYS,
                  value);
    shelfdb_usage_error(message);
    return false;
}

int shelfdb_walk_books(const char* command, int argc, char** argv, const BookWalk& walk) {
    int16_t key = KEY_TITLE;
    std::vector<char*> operands;
    int rc = SHELFDB_OK;
    if (!shelfdb_options(command, argc, argv, {{"key", true, 'k'}},
                         [&](int, const char* value) { return shelfdb_key_value(command, value, key); }, operands, rc))
        return rc;
    if (operands.empty()) return shelfdb_usage_error((std::string(command) + " takes a catalogue file").c_str());
    if (operands.size() > 1) return shelfdb_expect_arguments(command, static_cast<int>(operands.size()), 1);
    return shelfdb_walk_catalogue(operands[0], key, walk);
}

int shelfdb_walk_catalogue(const char* file_name, int16_t key, const BookWalk& walk) {
    RecordFile file{};
    const int16_t opened = shelfdb_open_books(&file, file_name);
    if (opened != RF_OK) return shelfdb_open_failed(file_name, opened, false);

    walk.begin();
    int16_t r = rf_step(&file, key, RF_FIRST);
    for (; r == RF_OK; r = rf_step(&file, key, RF_NEXT)) {
        const int32_t number = file.current_record;
        // Taken before the read, while it belongs to this step, and copied only when a `skipped`
        // function will want it.
        const std::string key_text = walk.skipped ? std::string(file.op_key) : std::string();
        Point_Fields_At(&current_book);
        const int16_t read = rf_read(&file, book_fields);
        if (read != RF_OK && walk.skipped) {
            walk.skipped(number, key_text, read);
            continue;
        }
        if (read != RF_OK) {
            // The read's failure is the one reported, so the result of this close is dropped.
            rf_close(&file);
            return shelfdb_fail("read a book of", file_name, read);
        }
        walk.book(number);
    }
    walk.end();
    // A walk that met a broken node ends as at the last entry; the engine marks it in the detail.
    const bool cut_short = r == RF_NOT_FOUND && file.detail_status == RF_TREE_DAMAGED;
    // Closed before any result is judged, so each path below leaves the file closed. A cut-short
    // walk is reported first, then a failed step, and a failed close only when the walk itself was
    // complete.
    const int16_t closed = rf_close(&file);
    if (cut_short) return shelfdb_damaged_walk("walk", file_name);
    if (r != RF_NOT_FOUND) return shelfdb_fail("walk", file_name, r);
    if (closed != RF_OK) return shelfdb_fail("close", file_name, closed);
    return SHELFDB_OK;
}
