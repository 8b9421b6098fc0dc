// A change of a batch that is refused is given up whole, blocks and handle alike: the catalogue the
// batch leaves is, byte for byte, the one the same batch leaves without that change.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "engine/hdr.h"
#include "engine/test_support.h"

namespace {

using namespace test_support;

// Books of a long shelf key (duplicates allowed, so that its leaves fill and split) and a unique
// code. A change that takes a code already used is refused only at its second key, after its first
// key already went into leaves the batch's earlier changes hold.
class Undo : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        fields[0] = FieldDesc{'S', 'S', 'D', 64, 1, shelf};
        fields[1] = FieldDesc{'S', 'S', 'U', 16, 2, code};
        fields[2] = FieldDesc{'E', 'N', 'N', 0, 0, nullptr};
    }
    void set(int shelf_number, const std::string& c) {
        std::snprintf(shelf, sizeof shelf, "shelf %04d %s", shelf_number, std::string(50, 's').c_str());
        std::snprintf(code, sizeof code, "%s", c.c_str());
    }
    int16_t add(int shelf_number, const std::string& c) {
        set(shelf_number, c);
        return rf_add(&file, fields);
    }
    // Book "c<n>" gets shelf `shelf_number` and, with `taken`, the code of book 0.
    int16_t update(int n, int shelf_number, bool taken) {
        std::snprintf(code, sizeof code, "c%d", n);
        const int16_t found = rf_find(&file, 2, code, 'S', RF_FIND_EQUAL);
        if (found != RF_OK) return found;
        set(shelf_number, taken ? "c0" : "c" + std::to_string(n));
        return rf_update(&file, fields);
    }

    // The catalogue after `books` books, then one batch: adds, and in the middle (with `refused`)
    // a change refused for its code. Its bytes without the catalogue's identity, which every file
    // draws afresh.
    std::vector<uint8_t> run(int books, bool refused, bool refused_is_update) {
        create();
        for (int i = 0; i < books; ++i) EXPECT_EQ(add(i * 2, "c" + std::to_string(i)), RF_OK);
        EXPECT_EQ(rf_begin_batch(&file), RF_OK);
        for (int i = 0; i < 5; ++i) EXPECT_EQ(add(i * 2 + 1, "d" + std::to_string(i)), RF_OK);
        if (refused) {
            const int16_t r = refused_is_update ? update(books / 2, books + 1, true) : add(books / 2 * 2 + 1, "c0");
            EXPECT_EQ(r, RF_NOT_FOUND);
        }
        for (int i = 5; i < 10; ++i) EXPECT_EQ(add(i * 2 + 1, "d" + std::to_string(i)), RF_OK);
        EXPECT_EQ(update(1, 3, false), RF_OK);
        EXPECT_EQ(rf_end_batch(&file), RF_OK);
        EXPECT_EQ(rf_close(&file), RF_OK);
        std::vector<uint8_t> bytes = file_bytes(name);
        EXPECT_GT(bytes.size(), static_cast<size_t>(HDR_CATALOGUE_ID + HDR_ID_SIZE));
        for (int k = 0; k < HDR_ID_SIZE && HDR_CATALOGUE_ID + k < static_cast<int>(bytes.size()); ++k)
            bytes[HDR_CATALOGUE_ID + k] = 0;
        std::remove(name.c_str());
        std::remove((name + "-positions").c_str());
        return bytes;
    }

    FieldDesc fields[3];
    char shelf[64] = {};
    char code[16] = {};
};

TEST_F(Undo, ARefusedChangeOfABatchLeavesTheBytesOfTheBatchWithoutIt) {
    // Enough books for several leaves, so that the refused change meets leaves of every kind:
    // untouched, held by the batch's earlier adds, and (at some sizes) split by its own first key.
    for (int books : {3, 9, 16, 24, 40}) {
        for (bool is_update : {false, true}) {
            SCOPED_TRACE(std::to_string(books) + (is_update ? " books, a refused update" : " books, a refused add"));
            const auto without = run(books, false, is_update);
            const auto with = run(books, true, is_update);
            ASSERT_EQ(with.size(), without.size());
            EXPECT_TRUE(with == without);
        }
    }
}

}  // namespace
