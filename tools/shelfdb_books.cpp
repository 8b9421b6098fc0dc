// What the book commands share: opening a catalogue and the --key option.
#include <cstdio>
#include <cstring>

#include "catalogue/book_record.h"
#include "engine/node.h"
#include "tools/shelfdb.h"
#include "tools/shelfdb_books.h"

namespace {

char work_buffer[BOOK_WORK_BUFFER_SIZE];
char any_image_buffer[MAX_DATA_LENGTH];

}  // namespace

int16_t shelfdb_open_books(RecordFile* file, const char* name, bool any_image) {
    Build_Field_Table();
    if (any_image) return shelfdb_open(file, name, any_image_buffer, sizeof any_image_buffer);
    return shelfdb_open(file, name, work_buffer, sizeof work_buffer);
}

bool shelfdb_key_option(const char* command, int argc, char** argv, int first, int16_t& key) {
    char message[160];
    for (int i = first; i < argc; ++i) {
        if (std::strcmp(argv[i], "--key") == 0 && i + 1 < argc) {
            const char* k = argv[++i];
            if (std::strlen(k) == 1 && k[0] >= '1' && k[0] < '1' + BOOK_KEYS) {
                key = static_cast<int16_t>(k[0] - '0');
                continue;
            }
            std::snprintf(message, sizeof message, "%s: --key takes a key number 1 to %d, not '%.40s'",
                          command, BOOK_KEYS, k);
        } else {
            std::snprintf(message, sizeof message, "%s: unknown argument '%.60s'", command, argv[i]);
        }
        shelfdb_usage_error(message);
        return false;
    }
    return true;
}
