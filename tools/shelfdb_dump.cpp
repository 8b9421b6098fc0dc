// shelfdb dump: one line per tree entry in tree order:
//   INDEX "KEY" RECORD PIECE DATA_LENGTH       e.g.   19 "" 7 0x81 76
// Key bytes outside printable ASCII, the quote and the backslash are written as \xHH, \" and \\.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "engine/ix_check.h"
#include "engine/op.h"
#include "engine/rf.h"
#include "platform/dos/dos.h"
#include "tools/shelfdb.h"
#include "tools/shelfdb_options.h"

namespace {

char work_buffer[400];

struct DumpFilter {
    int index;  // 0 = every index
};

void print_entry(const EntryView& e, void* context) {
    const auto* filter = static_cast<const DumpFilter*>(context);
    const int index = e.at[1];
    if (filter->index != 0 && index != filter->index) return;
    std::printf("%d \"", index);
    for (int i = 0; i < e.key_length; ++i) {
        const unsigned char c = e.at[2 + i];
        if (c == '"' || c == '\\') std::printf("\\%c", c);
        else if (c < 0x20 || c >= 0x7F) std::printf("\\x%02X", c);
        else std::putchar(c);
    }
    std::printf("\" %d 0x%02X %d\n", static_cast<int>(e.record), e.piece, e.data_length);
}

}  // namespace

int shelfdb_dump(int argc, char** argv) {
    DumpFilter filter{0};
    std::vector<char*> operands;
    int rc = SHELFDB_OK;
    const auto take = [&](int, const char* value) {
        char* end = nullptr;
        const long n = std::strtol(value, &end, 10);
        if (*value == 0 || *end != 0 || n < 1 || n > RF_MAX_INDEX) {
            shelfdb_usage_error("--index takes an index number from 1 to 20");
            return false;
        }
        filter.index = static_cast<int>(n);
        return true;
    };
    if (!shelfdb_options("dump", argc, argv, {{"index", true, 'i'}}, take, operands, rc)) return rc;
    if (rc = shelfdb_expect_arguments("dump", static_cast<int>(operands.size()), 1); rc != SHELFDB_OK) return rc;
    argv = operands.data();
    RecordFile file{};
    const int16_t opened = shelfdb_open_to_read(&file, argv[0], work_buffer, sizeof work_buffer);
    if (opened != RF_OK) return shelfdb_open_failed(argv[0], opened, false);
    TreeCheck result{};
    // One read around the whole walk: in shared access nobody changes the tree meanwhile.
    int16_t r = op_begin_read(&file);
    if (r == RF_OK) {
        r = ix_check(&file, dos_file_size(file.file_handle), &result, print_entry, &filter);
        op_end_read(&file);
    } else {
        std::snprintf(result.problem, sizeof result.problem, "the file lock was refused");
    }
    rf_close(&file);
    std::fflush(stdout);
    if (r != RF_OK) {
        std::fprintf(stderr, "shelfdb: dump %s: damaged: %s\n", argv[0], result.problem);
        return SHELFDB_FAILED;
    }
    return SHELFDB_OK;
}
