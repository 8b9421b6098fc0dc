// Helpers for the index tree's tests: storing, searching and removing through the handle's op_*
// members, reading raw blocks, and the full tree check.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/blk.h"
#include "engine/ix.h"
#include "engine/ix_check.h"
#include "engine/ix_node.h"
#include "engine/test_support.h"

namespace ix_test {

// One leaf entry as a walk sees it.
struct Seen {
    int index;
    std::string key;
    int32_t record;
    int piece;
    std::string data;
    bool operator==(const Seen&) const = default;
};

inline void PrintTo(const Seen& s, std::ostream* os) {
    *os << "{" << s.index << " \"";
    for (unsigned char c : s.key) {
        if (c >= 32 && c < 127) *os << c; else *os << "\\x" << std::hex << int(c) << std::dec;
    }
    *os << "\" " << s.record << " piece " << std::hex << s.piece << std::dec << " data " << s.data.size() << "}";
}

// The first place where two walks differ, for a readable failure.
inline std::string first_difference(const std::vector<Seen>& got, const std::vector<Seen>& want) {
    std::ostringstream os;
    size_t i = 0;
    while (i < got.size() && i < want.size() && got[i] == want[i]) ++i;
    if (i == got.size() && i == want.size()) return "";
    os << "at " << i << " of " << got.size() << "/" << want.size() << ": got ";
    if (i < got.size()) PrintTo(got[i], &os); else os << "end";
    os << " want ";
    if (i < want.size()) PrintTo(want[i], &os); else os << "end";
    return os.str();
}

class TreeTest : public test_support::EngineTest {
public:  // tables of cases call these through a reference
    int16_t store(int16_t index, const std::string& key, int32_t record, const std::string& data = "",
                  int16_t mode = IX_INSERT_UNLESS_PRESENT) {
        key_text = key;
        data_bytes = data;
        file.op_index = index;
        file.op_key = key_text.data();
        file.op_record = record;
        file.op_data = data_bytes.data();
        file.op_data_size = static_cast<int16_t>(data_bytes.size());
        return ix_store(&file, mode);
    }
    // Searches for (index byte + key, record, piece) with the cursor of `cursor` (default: index).
    int16_t search(int16_t index, const std::string& key, int32_t record = 0, uint8_t piece = 0,
                   int16_t cursor = 0) {
        search_text = std::string(1, static_cast<char>(index)) + key;
        file.op_index = cursor ? cursor : index;
        file.op_key = search_text.data();
        file.op_record = record;
        file.op_piece = piece;
        return ix_search(&file);
    }
    int16_t remove(int16_t index, const std::string& key, int32_t record) {
        key_text = key;
        file.op_index = index;
        file.op_key = key_text.data();
        file.op_record = record;
        return ix_remove_key(&file);
    }
    int16_t step(int16_t cursor, int16_t (*op)(RecordFile*)) {
        file.op_index = cursor;
        return op(&file);
    }
    // The entry loaded last (found_key and the op_* outputs).
    Seen found() const {
        const int k = static_cast<int>(std::string(file.found_key + 1).size());
        return Seen{static_cast<uint8_t>(file.found_key[0]), std::string(file.found_key + 1), file.op_record,
                    static_cast<uint8_t>(file.op_piece), std::string(file.found_key + 7 + k,
                                                                     static_cast<size_t>(file.op_data_size))};
    }
    std::vector<uint8_t> block(int16_t n) {
        std::vector<uint8_t> b(BLOCK_SIZE);
        EXPECT_EQ(blk_read(&file, n, b.data()), 0);
        return b;
    }
    void put_block(int16_t n, const std::vector<uint8_t>& b) { ASSERT_EQ(blk_write(&file, b.data(), n), 0); }
    // Every entry from the first of index 1 to the end, forward.
    std::vector<Seen> walk_forward(int16_t cursor = 20) {
        std::vector<Seen> out;
        int16_t r = search(1, "", INT32_MIN, 0, cursor);
        while (r >= 0) {
            out.push_back(found());
            r = step(cursor, ix_next);
        }
        return out;
    }
    // Every entry from the last to the first, backward.
    std::vector<Seen> walk_backward(int16_t cursor = 20) {
        std::vector<Seen> out;
        search(RF_MAX_INDEX + 1, "", 0, 0, cursor);
        for (int16_t r = step(cursor, ix_prev); r == 0; r = step(cursor, ix_prev)) out.push_back(found());
        return out;
    }
    int16_t check(TreeCheck* out) { return ix_check(&file, dos_file_size(file.file_handle), out); }
    std::string check_text() {
        TreeCheck c{};
        const int16_t r = check(&c);
        if (r != 0) return std::string("damaged: ") + c.problem;
        return "ok: " + std::to_string(c.blocks) + " blocks, " + std::to_string(c.entries) + " entries, " +
               std::to_string(c.records) + " records";
    }

    std::string key_text;
    std::string data_bytes;
    std::string search_text;
};

// Key texts of 99 characters, ascending with n: nine such entries fill a leaf.
inline std::string long_key(int n) {
    char head[16];
    std::snprintf(head, sizeof head, "k%03d", n);
    return head + std::string(MAX_KEY_TEXT - 4, '.');
}

inline std::string pattern(size_t n, int seed) {
    std::string s(n, '\0');
    for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>('A' + (i * 7 + static_cast<size_t>(seed)) % 26);
    return s;
}

}  // namespace ix_test
