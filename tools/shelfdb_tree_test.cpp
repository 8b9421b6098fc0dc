// shelfdb check and dump as a user runs them, on files built through the engine.
#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>

#include "engine/ix.h"
#include "engine/le.h"
#include "engine/node.h"
#include "engine/rf.h"
#include "tools/shelfdb_fixture.h"

namespace {

using shelfdb_test::Outcome;
using shelfdb_test::slurp;

// Builds catalogue files entry by entry through the engine, below the level of whole books, then
// runs the program on them and compares its exact output. SetUp creates the file and leaves it
// open, store() inserts into it, and a test must call rf_close before it starts the program, which
// opens the same file from another process. The damage test goes on to overwrite bytes of the
// closed file.
class ShelfdbTree : public shelfdb_test::Shelfdb {
protected:
    void SetUp() override {
        Shelfdb::SetUp();
        ASSERT_EQ(rf_create(&file, db.c_str(), work, sizeof work), RF_OK);
    }
    void TearDown() override {
        // The tests have normally closed the file already; this covers one that stopped at a
        // failed assertion, so the result is not checked.
        rf_close(&file);
        Shelfdb::TearDown();
    }
    // Key and data are taken by value to give the engine writable buffers, which live only until
    // this returns; each call therefore sets every op_ field again. Data must fit an int16_t size,
    // at most 32767 bytes.
    int16_t store(int16_t index, std::string key, int32_t record, std::string data = "") {
        file.op_index = index;
        file.op_key = key.data();
        file.op_record = record;
        file.op_data = data.data();
        file.op_data_size = static_cast<int16_t>(data.size());
        return ix_store(&file, IX_INSERT_UNLESS_PRESENT);
    }

    RecordFile file{};
    char work[400] = {};
};

TEST_F(ShelfdbTree, FreshFileIsOkAndEmpty) {
    ASSERT_EQ(rf_close(&file), RF_OK);
    const Outcome check = shelfdb("check " + db);
    EXPECT_EQ(check.exit_code, 0);
    EXPECT_EQ(check.out, "ok: 1 blocks, 0 entries, 0 records, 0 books\n");
    EXPECT_EQ(check.err, "");
    const Outcome dump = shelfdb("dump " + db);
    EXPECT_EQ(dump.exit_code, 0);
    EXPECT_EQ(dump.out, "");
}

TEST_F(ShelfdbTree, DumpPrintsEveryEntryInTreeOrder) {
    ASSERT_EQ(store(2, "Smith", 4), 0);
    ASSERT_EQ(store(1, "Say \"hi\"\\\x01\xE9", 2), 0);
    // Record data is split into pieces of up to 247 bytes: 323 gives 247 and 76, hence two dump
    // lines for index 19 and five entries from four stores.
    ASSERT_EQ(store(RF_DATA_INDEX, "", 2, std::string(323, 'r')), 0);
    ASSERT_EQ(store(RF_FREE_INDEX, "", 3), 0);
    ASSERT_EQ(rf_close(&file), RF_OK);

    const Outcome dump = shelfdb("dump " + db);
    EXPECT_EQ(dump.exit_code, 0);
    EXPECT_EQ(dump.out,
              "1 \"Say \\\"hi\\\"\\\\\\x01\\xE9\" 2 0x80 0\n"
              "2 \"Smith\" 4 0x80 0\n"
              "18 \"\" 3 0x80 0\n"
              "19 \"\" 2 0x00 247\n"
              "19 \"\" 2 0x81 76\n");
    EXPECT_EQ(shelfdb("dump " + db + " --index 19").out, "19 \"\" 2 0x00 247\n19 \"\" 2 0x81 76\n");
    EXPECT_EQ(shelfdb("check " + db).out, "ok: 1 blocks, 5 entries, 1 records\n");

    const Outcome bad = shelfdb("dump " + db + " --index 21");
    EXPECT_EQ(bad.exit_code, 2);
    EXPECT_EQ(bad.err, "shelfdb: --index takes an index number from 1 to 20\nTry 'shelfdb --help'.\n");
}

TEST_F(ShelfdbTree, LargeMixedFileChecksOk) {
    std::mt19937 rng(7);
    int entries = 0, records = 0;
    for (int i = 0; i < 3000; ++i) {
        const std::string key = std::to_string(rng() % 100000);
        // Random keys can repeat, and an entry already present is not inserted again, so only
        // stores that return 0 count.
        if (store(static_cast<int16_t>(1 + rng() % 3), key, static_cast<int32_t>(rng() % 50)) == 0) ++entries;
    }
    for (int r = 1; r <= 300; ++r) {
        const size_t length = rng() % 1200;
        ASSERT_EQ(store(RF_DATA_INDEX, "", r, std::string(length, 'd')), 0);
        // Rounds up to whole pieces: 247 bytes give 1 and 248 give 2. Empty data still takes one
        // entry, which the formula alone would count as 0.
        entries += length == 0 ? 1 : static_cast<int>((length + 246) / 247);
        ++records;
    }
    const int16_t blocks = file.next_free_block;
    ASSERT_EQ(rf_close(&file), RF_OK);
    const Outcome check = shelfdb("check " + db);
    EXPECT_EQ(check.exit_code, 0);
    EXPECT_EQ(check.out, "ok: " + std::to_string(blocks) + " blocks, " + std::to_string(entries) + " entries, " +
                             std::to_string(records) + " records\n");
}

TEST_F(ShelfdbTree, DamagedOrUnreadableFilesAreReported) {
    for (int n = 0; n < 30; ++n) ASSERT_EQ(store(2, "key " + std::to_string(100 + n) + std::string(90, '.'), 1), 0);
    ASSERT_EQ(rf_close(&file), RF_OK);
    std::string bytes = slurp(db);
    // The header block comes before block 0, so block 1 starts at 2 * BLOCK_SIZE.
    le_put16(reinterpret_cast<uint8_t*>(bytes.data()) + 2 * BLOCK_SIZE + NODE_COUNT, 151);  // block 1
    FILE* f = std::fopen(db.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), f), bytes.size());
    std::fclose(f);

    const Outcome check = shelfdb("check " + db);
    EXPECT_EQ(check.exit_code, 1);
    EXPECT_EQ(check.out, "damaged: block 1: entry count out of range\n");
    const Outcome dump = shelfdb("dump " + db);
    EXPECT_EQ(dump.exit_code, 1);
    // Dump prints the entries it reaches before the damaged block, so output and an error both
    // appear.
    EXPECT_EQ(dump.out.substr(0, 10), "2 \"key 100");
    EXPECT_EQ(dump.err, "shelfdb: dump " + db + ": damaged: block 1: entry count out of range\n");

    const Outcome missing = shelfdb("check " + prefix + ".none");
    EXPECT_EQ(missing.exit_code, 4);
    EXPECT_EQ(missing.err, "shelfdb: open " + prefix + ".none: no such file\n");
    f = std::fopen(db.c_str(), "wb");
    std::fputs("not a catalogue, just some text that is long enough to hold a header", f);
    std::fclose(f);
    // A file that cannot be opened as a catalogue exits with 4, while one that opens but has a
    // damaged tree exits with 1.
    EXPECT_EQ(shelfdb("check " + db).exit_code, 4);
}

}  // namespace
