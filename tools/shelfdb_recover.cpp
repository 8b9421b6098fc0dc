// shelfdb recover FILE NEWFILE: a new catalogue built from every book image of FILE that can still be
// read, whatever has become of FILE's tree. FILE is only read: opened for reading, never recovered
// from its journal, never written. The report names the books saved (by their old record numbers)
// and every book lost, with its title where an index entry still knows it.
#include <cstdio>
#include <string>
#include <vector>

#include "platform/text/text1252.h"
#include "books/book_record.h"
#include "engine/journal.h"
#include "engine/rec.h"
#include "platform/dos/dos.h"
#include "tools/shelfdb.h"
#include "tools/shelfdb_options.h"
#include "tools/shelfdb_salvage.h"

namespace {

char work_buffer[BOOK_WORK_BUFFER_SIZE];

std::string shown(const std::string& ansi) {
    std::string utf8;
    cp1252_to_utf8(ansi.data(), ansi.size(), utf8);
    return utf8;
}

// "1-56, 58, 60-99": ascending numbers as ranges.
std::string ranges(const std::vector<int32_t>& numbers) {
    std::string out;
    for (size_t i = 0; i < numbers.size();) {
        size_t j = i;
        while (j + 1 < numbers.size() && numbers[j + 1] == numbers[j] + 1) ++j;
        if (!out.empty()) out += ", ";
        out += std::to_string(numbers[i]);
        if (j > i) out += "-" + std::to_string(numbers[j]);
        i = j + 1;
    }
    return out;
}

}  // namespace

int shelfdb_recover(int argc, char** argv) {
    std::vector<char*> operands;
    if (int rc = SHELFDB_OK; !shelfdb_operands("recover", argc, argv, 2, operands, rc)) return rc;
    argv = operands.data();
    const char* from = argv[0];
    const char* to = argv[1];
    // The new file is made afresh, so it can never be FILE itself.
    if (dos_exists(to)) return shelfdb_fail("create", to, RF_FILE_EXISTS);

    std::vector<uint8_t> bytes;
    if (!shelfdb_read_whole(from, bytes)) return shelfdb_open_failed(from, RF_NOT_FOUND, false);
    char journal[RF_FILE_NAME_SIZE + 16];
    if (journal_name(from, journal, sizeof journal) && dos_exists(journal))
        std::printf("note: %s exists: changes a crash left there are not applied to %s and are not in %s "
                    "(opening %s with the program or shelfdb check applies them first)\n",
                    journal, from, to, from);

    Build_Field_Table();
    const Salvage found = shelfdb_salvage(bytes, book_fields);
    if (!found.header_sound) std::printf("note: the header of %s is damaged\n", from);

    RecordFile out{};
    const int16_t created = rf_create(&out, to, work_buffer, sizeof work_buffer);
    if (created != RF_OK) return shelfdb_fail("create", to, created);
    RecordFile scratch{};
    std::vector<int32_t> saved;
    std::vector<std::string> lost;
    for (const SalvagedRecord& r : found.records) {
        std::string problem = r.problem;
        if (problem.empty()) {
            Point_Fields_At(&current_book);
            int16_t status = rec_unpack(&scratch, r.image.data(), static_cast<int>(r.image.size()), book_fields);
            if (status == RF_OK) status = rf_add(&out, book_fields);
            if (status == RF_OK) {
                saved.push_back(r.record);
                continue;
            }
            if (status == RF_IO_ERROR || status == RF_SHORT_WRITE || status == RF_DISK_FULL) {
                rf_close(&out);
                return shelfdb_fail("write", to, status);
            }
            problem = std::string("it could not be stored: ") + rf_status_name(status);
        }
        std::string line = "lost: record " + std::to_string(r.record);
        if (!r.title.empty()) line += " \"" + shown(r.title) + "\"";
        lost.push_back(line + ": " + problem);
    }
    const int16_t closed = rf_close(&out);
    if (closed != RF_OK) return shelfdb_fail("close", to, closed);

    std::printf("%zu books saved in %s, %zu lost (%d blocks read, %d of them damaged leaves)\n", saved.size(), to,
                lost.size(), static_cast<int>(found.blocks), static_cast<int>(found.damaged_leaves));
    if (!saved.empty()) std::printf("saved: records %s\n", ranges(saved).c_str());
    for (const std::string& line : lost) std::printf("%s\n", line.c_str());
    return SHELFDB_OK;
}
