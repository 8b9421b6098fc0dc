// shelfdb create and info: a new empty catalogue, and the header of an existing one.
#include <cstdio>

#include "engine/hdr.h"
#include "engine/rf.h"
#include "platform/dos/dos.h"
#include "tools/shelfdb.h"

namespace {

char work_buffer[400];

}  // namespace

// A new file has no other users yet: it is made exclusively, with --shared too.
int shelfdb_create(int argc, char** argv) {
    if (const int rc = shelfdb_expect_arguments("create", argc, 1); rc != SHELFDB_OK) return rc;
    RecordFile file{};
    const int16_t created = rf_create(&file, argv[0], work_buffer, sizeof work_buffer);
    if (created != RF_OK) return shelfdb_fail("create", argv[0], created);
    const int16_t closed = rf_close(&file);
    if (closed != RF_OK) return shelfdb_fail("close", argv[0], closed);
    return SHELFDB_OK;
}

// Opening and closing an unchanged file writes nothing, so info leaves the file as it was.
int shelfdb_info(int argc, char** argv) {
    if (const int rc = shelfdb_expect_arguments("info", argc, 1); rc != SHELFDB_OK) return rc;
    RecordFile file{};
    const int16_t opened = shelfdb_open(&file, argv[0], work_buffer, sizeof work_buffer);
    if (opened != RF_OK) return shelfdb_fail("open", argv[0], opened);
    const FileHeader header = hdr_from_handle(&file);
    const long long size = static_cast<long long>(dos_file_size(file.file_handle));
    const int16_t closed = rf_close(&file);
    if (closed != RF_OK) return shelfdb_fail("close", argv[0], closed);
    std::printf("root_block: %d\n", header.root_block);
    std::printf("tree_height: %d\n", header.tree_height);
    std::printf("next_free_block: %d\n", header.next_free_block);
    std::printf("next_record: %d\n", static_cast<int>(header.next_record));
    std::printf("block_extent: %d\n", header.block_extent);
    std::printf("change_counter: %d\n", static_cast<int>(header.change_counter));
    std::printf("file_size: %lld\n", size);
    return SHELFDB_OK;
}
