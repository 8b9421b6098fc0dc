// shelfdb check: walks a catalogue's whole tree, then its books, and reports the first inconsistency
// it meets.
#include <cstdio>
#include <vector>

#include "engine/blk.h"
#include "engine/ix_check.h"
#include "engine/op.h"
#include "engine/rf.h"
#include "platform/dos/dos.h"
#include "tools/shelfdb.h"
#include "tools/shelfdb_options.h"
#include "tools/shelfdb_books.h"

namespace {

// The check reads each block a few times in a row, so a small pool serves it as well as a pool of
// the whole file, and its memory stays the same whatever the catalogue's size.
constexpr int CHECK_CACHE_BUFFERS = 2048;

}  // namespace

// ok: exit 0; damaged, or a read failed: exit 1; the file cannot be opened: exit 4.
int shelfdb_check(int argc, char** argv) {
    std::vector<char*> operands;
    if (int rc = SHELFDB_OK; !shelfdb_operands("check", argc, argv, 1, operands, rc)) return rc;
    argv = operands.data();
    cache_set_buffers(CHECK_CACHE_BUFFERS);
    RecordFile file{};
    const int16_t opened = shelfdb_open_books(&file, argv[0], true);
    if (opened != RF_OK) return shelfdb_open_failed(argv[0], opened, false);
    // One read around the whole check: in shared access nobody changes the file meanwhile.
    if (const int16_t begun = op_begin_read(&file); begun != RF_OK) {
        rf_close(&file);
        return shelfdb_fail("lock", argv[0], begun);
    }
    TreeCheck result{};
    const int16_t r = ix_check(&file, dos_file_size(file.file_handle), &result);
    if (r != RF_OK) {
        op_end_read(&file);
        rf_close(&file);
        std::printf("damaged: %s\n", result.problem);
        return SHELFDB_FAILED;
    }
    // The books are read only from a sound tree.
    BookCheck books;
    const int16_t read = shelfdb_check_books(&file, books);
    op_end_read(&file);
    rf_close(&file);
    if (read != RF_OK) return shelfdb_fail("read the books of", argv[0], read);
    if (!books.problem.empty()) {
        std::printf("damaged: %s\n", books.problem.c_str());
        return SHELFDB_FAILED;
    }
    std::printf("ok: %d blocks, %d entries, %d records", static_cast<int>(result.blocks),
                static_cast<int>(result.entries), static_cast<int>(result.records));
    if (books.catalogue) std::printf(", %ld books", books.books);
    if (result.counts_stale) std::printf("; stored counts stale (repaired at the next change)");
    std::printf("\n");
    return SHELFDB_OK;
}
