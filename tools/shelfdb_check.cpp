// shelfdb check: walks a catalogue's whole tree and reports the first inconsistency it meets.
#include <cstdio>

#include "engine/ix_check.h"
#include "engine/rf.h"
#include "platform/dos/dos.h"
#include "tools/shelfdb.h"

namespace {

char work_buffer[400];

}  // namespace

// ok: exit 0; damaged: exit 1; a file that cannot be opened or read at all: exit 2.
int shelfdb_check(int argc, char** argv) {
    if (const int rc = shelfdb_expect_arguments("check", argc, 1); rc != SHELFDB_OK) return rc;
    RecordFile file{};
    const int16_t opened = rf_open(&file, argv[0], work_buffer, sizeof work_buffer);
    if (opened != RF_OK) {
        shelfdb_fail("open", argv[0], opened);
        return SHELFDB_UNREADABLE;
    }
    TreeCheck result{};
    const int16_t r = ix_check(&file, dos_file_size(file.file_handle), &result);
    rf_close(&file);
    if (r != RF_OK) {
        std::printf("damaged: %s\n", result.problem);
        return SHELFDB_FAILED;
    }
    std::printf("ok: %d blocks, %d entries, %d records\n", static_cast<int>(result.blocks),
                static_cast<int>(result.entries), static_cast<int>(result.records));
    return SHELFDB_OK;
}
