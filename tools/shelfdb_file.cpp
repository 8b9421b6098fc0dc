// shelfdb create and info: a new empty catalogue, and the header of an existing one.
#include <cstdio>
#include <string>
#include <vector>

#include "engine/hdr.h"
#include "engine/node.h"
#include "engine/op.h"
#include "engine/rf.h"
#include "platform/dos/dos.h"
#include "tools/shelfdb.h"
#include "tools/shelfdb_options.h"

namespace {

char work_buffer[400];

}  // namespace

const char* shelfdb_create_cause(const char* name) {
    if (dos_name_state(name) == DOS_NAME_DIRECTORY) return "is a directory";
    std::string directory = name;
    const size_t slash = directory.rfind('/');
    directory = slash == std::string::npos ? "." : slash == 0 ? "/" : directory.substr(0, slash);
    return dos_name_state(directory.c_str()) == DOS_NAME_DIRECTORY ? "permission denied" : "no such directory";
}

// A new file has no other users yet: it is made exclusively, with --shared too.
int shelfdb_create(int argc, char** argv) {
    std::vector<char*> operands;
    if (int rc = SHELFDB_OK; !shelfdb_operands("create", argc, argv, 1, operands, rc)) return rc;
    argv = operands.data();
    RecordFile file{};
    const int16_t created = rf_create(&file, argv[0], work_buffer, sizeof work_buffer);
    if (created == RF_NOT_FOUND || (created == RF_FILE_EXISTS && dos_name_state(argv[0]) == DOS_NAME_DIRECTORY)) {
        std::fprintf(stderr, "shelfdb: create %s: %s\n", argv[0], shelfdb_create_cause(argv[0]));
        return SHELFDB_FAILED;
    }
    if (created != RF_OK) return shelfdb_fail("create", argv[0], created);
    const int16_t closed = rf_close(&file);
    if (closed != RF_OK) return shelfdb_fail("close", argv[0], closed);
    return SHELFDB_OK;
}

// Opening and closing an unchanged file writes nothing, so info leaves the file as it was.
int shelfdb_info(int argc, char** argv) {
    std::vector<char*> operands;
    if (int rc = SHELFDB_OK; !shelfdb_operands("info", argc, argv, 1, operands, rc)) return rc;
    argv = operands.data();
    RecordFile file{};
    const int16_t opened = shelfdb_open_to_read(&file, argv[0], work_buffer, sizeof work_buffer);
    if (opened != RF_OK) return shelfdb_open_failed(argv[0], opened, false);
    // A book is one record image in the data index.
    long books = 0;
    int16_t r = op_begin_read(&file);
    if (r == RF_OK) {
        for (r = rf_step(&file, RF_DATA_INDEX, RF_FIRST); r == RF_OK; r = rf_step(&file, RF_DATA_INDEX, RF_NEXT))
            ++books;
        op_end_read(&file);
    }
    const bool cut_short = r == RF_NOT_FOUND && file.detail_status == RF_TREE_DAMAGED;
    const FileHeader header = hdr_from_handle(&file);
    const long long size = static_cast<long long>(dos_file_size(file.file_handle));
    const int16_t closed = rf_close(&file);
    if (cut_short) return shelfdb_damaged_walk("count the books of", argv[0]);
    if (r != RF_NOT_FOUND) return shelfdb_fail("count the books of", argv[0], r);
    if (closed != RF_OK) return shelfdb_fail("close", argv[0], closed);
    // Blocks 0 .. next_free_block - 1 have been handed out; a file holds at most MAX_BLOCK_NUMBER + 1.
    const int used = header.next_free_block, most = MAX_BLOCK_NUMBER + 1;
    std::printf("books: %ld\n", books);
    // Rounded down, so that a file is 100% full only when it is.
    std::printf("blocks: %d of %d used (%.1f%% full)\n", used, most, static_cast<int>(1000.0 * used / most) / 10.0);
    std::printf("root_block: %d\n", header.root_block);
    std::printf("tree_height: %d\n", header.tree_height);
    std::printf("next_free_block: %d\n", header.next_free_block);
    std::printf("next_record: %d\n", static_cast<int>(header.next_record));
    std::printf("block_extent: %d\n", header.block_extent);
    std::printf("change_counter: %d\n", static_cast<int>(header.change_counter));
    std::printf("file_size: %lld\n", size);
    return SHELFDB_OK;
}
