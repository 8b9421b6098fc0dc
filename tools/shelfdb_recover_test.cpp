// shelfdb recover as a user runs it on damaged catalogues: what it saves, what it reports lost, and
// that it never changes the damaged file.
#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "books/book_fixture.h"
#include "books/book_record.h"
#include "engine/hdr.h"
#include "engine/ix_node.h"
#include "engine/le.h"
#include "engine/node.h"
#include "engine/rec.h"
#include "tools/shelfdb_salvage.h"
#include "tools/shelfdb_fixture.h"

namespace {

using shelfdb_test::Outcome;
using shelfdb_test::slurp;
using shelfdb_test::spill;

// Gives each test a catalogue of 300 known books in db. A test spoils a copy of its bytes in
// memory, writes that back with spill, runs the tool, and compares the output and the files with
// what it expects. books[n - 1] is the book stored as record n, and the expected reports rely on
// that.
class ShelfdbRecover : public shelfdb_test::Shelfdb {
protected:
    void SetUp() override {
        Shelfdb::SetUp();
        fresh = prefix + ".new.db";
        // recover refuses a target that exists, so a file left by an earlier run would fail the
        // test.
        std::remove(fresh.c_str());
        Build_Field_Table();
        // Long comments make images of two pieces, which may lie in two leaves.
        for (int n = 1; n <= 300; ++n)
            books.push_back(TestBook(numbered_title(n), "Last" + std::to_string(n % 17), "First", "Pub",
                                     "Subject", "0100", "Shelf", std::string(150, static_cast<char>('a' + n % 26))));
        make_catalogue(db.c_str(), books);
    }
    void TearDown() override {
        std::remove(fresh.c_str());
        std::remove((db + "-journal").c_str());
        Shelfdb::TearDown();
    }
    // Block 0 starts at offset BLOCK_SIZE, after the header's block, hence n + 1. The pointer goes
    // into the string itself: writing through it changes `bytes`, and it holds only until the
    // string is resized.
    uint8_t* block(std::string& bytes, int n) { return reinterpret_cast<uint8_t*>(bytes.data()) + (n + 1) * BLOCK_SIZE; }
    int blocks(const std::string& bytes) { return static_cast<int>(bytes.size() / BLOCK_SIZE) - 1; }
    // Spoils the end marker of record `record`'s image, in its last piece; false when not found.
    bool spoil_image(std::string& bytes, int32_t record) {
        for (int b = 0; b < blocks(bytes); ++b) {
            uint8_t* node = block(bytes, b);
            if (node_level(node) != 0) continue;
            for (int slot = 0; slot < node_count(node); ++slot) {
                const EntryView e = entry_view(node + entry_offset(node, slot));
                // at[1] is the index number, just after the length byte. An image may lie in two
                // pieces, and its end marker is in the one flagged LAST_PIECE.
                if (e.at[1] == RF_DATA_INDEX && e.record == record && (e.piece & LAST_PIECE)) {
                    // XOR with a nonzero value is sure to change the byte. Lengths, keys and
                    // counts stay as they were, so the leaf still reads as sound and only the
                    // image fails its checks.
                    const_cast<uint8_t*>(e.data)[e.data_length - 1] ^= 0x5A;
                    return true;
                }
            }
        }
        return false;
    }

    std::string fresh;
    std::vector<TestBook> books;
};

TEST_F(ShelfdbRecover, RebuildsFromDamagedIndexNodesAndNamesWhatItLost) {
    std::string bytes = slurp(db);
    FileHeader header{};
    ASSERT_TRUE(hdr_decode(reinterpret_cast<const uint8_t*>(bytes.data()), &header));
    ASSERT_GE(header.tree_height, 3);
    // Every inner node gets an impossible entry count: no walk from the root gets anywhere.
    int inner = 0;
    for (int b = 0; b < blocks(bytes); ++b) {
        if (node_level(block(bytes, b)) > 0) {
            // Only the count changes. The level stays, so the scan can still tell these nodes from
            // leaves, which it finds by going through the blocks one after another.
            le_put16(block(bytes, b) + NODE_COUNT, 999);
            ++inner;
        }
    }
    ASSERT_GE(inner, 3);
    // And the last piece of book 7's image loses its end marker.
    ASSERT_TRUE(spoil_image(bytes, 7));
    spill(db, bytes);
    // Proves that the damage is noticed before recover is asked to cope with it.
    ASSERT_EQ(shelfdb("check " + db).exit_code, 1);

    const Outcome r = shelfdb("recover " + db + " " + fresh);
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.err, "");
    // Record 7 splits the saved numbers into two ranges: 6 books in 1-6 and 293 in 8-300 make 299.
    // Its title comes from its entry in index 1, which was not touched.
    EXPECT_EQ(r.out, "299 books saved in " + fresh + ", 1 lost (" + std::to_string(blocks(bytes)) +
                         " blocks read, 0 of them damaged leaves)\n"
                         "saved: records 1-6, 8-300\n"
                         "lost: record 7 \"Book 0007\": its image fails its checks (checksum or layout)\n");
    EXPECT_EQ(slurp(db), bytes);  // the damaged file as it was

    EXPECT_EQ(shelfdb("check " + fresh).exit_code, 0);
    RecordFile file{};
    char work[BOOK_WORK_BUFFER_SIZE];
    ASSERT_EQ(rf_open(&file, fresh.c_str(), work, sizeof work), RF_OK);
    std::vector<TestBook> want = books;
    // The vector counts from 0, so position 6 is book 7.
    want.erase(want.begin() + 6);
    EXPECT_EQ(read_books(&file, KEY_TITLE), want);
    rf_close(&file);
}

TEST_F(ShelfdbRecover, ABrokenLeafLosesOnlyWhatItHeld) {
    std::string bytes = slurp(db);
    // A leaf of index 19 whose second half is overwritten: the entries before stay readable.
    int leaf = -1;
    for (int b = 0; b < blocks(bytes) && leaf < 0; ++b) {
        // The byte after the first entry's length byte is its index number. The condition on
        // `leaf` in the loop head stops at the first match.
        const uint8_t* node = block(bytes, b);
        if (node_level(node) == 0 && node_count(node) > 2 && node[NODE_ENTRIES + 1] == RF_DATA_INDEX) leaf = b;
    }
    ASSERT_GE(leaf, 0);
    // The bytes before 600 keep the level, the count and the first entries, so the scan still
    // takes this block for a leaf and reads it up to the damage.
    for (int i = 600; i < BLOCK_SIZE; ++i) block(bytes, leaf)[i] = 0xEE;
    spill(db, bytes);

    const Outcome r = shelfdb("recover " + db + " " + fresh);
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_NE(r.out.find("1 of them damaged leaves"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("lost: record "), std::string::npos) << r.out;
    EXPECT_EQ(shelfdb("check " + fresh).exit_code, 0);
    // Everything the report does not call lost is in the new file.
    std::vector<TestBook> want;
    // The space after the number keeps record 1 from matching record 10. It relies on a title
    // following: a lost record without one is printed with a colon straight after the number.
    for (int n = 1; n <= static_cast<int>(books.size()); ++n)
        if (r.out.find("lost: record " + std::to_string(n) + " ") == std::string::npos) want.push_back(books[n - 1]);
    // At most four books may be lost, so at least 296 of the 300 must come back.
    EXPECT_GE(want.size(), books.size() - 4) << r.out;
    RecordFile file{};
    char work[BOOK_WORK_BUFFER_SIZE];
    ASSERT_EQ(rf_open(&file, fresh.c_str(), work, sizeof work), RF_OK);
    EXPECT_EQ(read_books(&file, KEY_TITLE), want);
    rf_close(&file);
}

TEST_F(ShelfdbRecover, ExportSalvageSkipsTheUnreadableBookAndNamesIt) {
    std::string bytes = slurp(db);
    ASSERT_TRUE(spoil_image(bytes, 7));
    spill(db, bytes);
    // Counts line ends, so the heading line of an export counts as one row too.
    const auto rows = [](const std::string& out) {
        size_t n = 0;
        for (char c : out) n += c == '\n';
        return n;
    };

    const Outcome plain = shelfdb("export " + db);
    EXPECT_EQ(plain.exit_code, 1);  // stops at the book
    EXPECT_EQ(plain.err, "shelfdb: read a book of " + db + ": RF_BAD_CHECKSUM (-21)\n");
    EXPECT_EQ(rows(plain.out), 1u + 6u);  // the books before it still come out
    EXPECT_NE(plain.out.find("Book 0006"), std::string::npos);

    const Outcome salvaged = shelfdb("export " + db + " --salvage");
    // The exit code is 1 although the other 299 books came out: a skipped book still counts as a
    // failure.
    EXPECT_EQ(salvaged.exit_code, 1);
    EXPECT_EQ(salvaged.err, "shelfdb: export " + db + ": skipped record 7 (Title \"Book 0007\"): RF_BAD_CHECKSUM (-21)\n"
                            "shelfdb: export " + db + ": 1 unreadable book skipped\n");
    EXPECT_EQ(rows(salvaged.out), 1u + 299u);
    EXPECT_EQ(salvaged.out.find("Book 0007"), std::string::npos);
    EXPECT_NE(salvaged.out.find("Book 0008"), std::string::npos);
    // A missing file still ends with code 4; --salvage does not change that.
    EXPECT_EQ(shelfdb("export " + prefix + ".none --salvage").exit_code, 4);
}

// Whatever the bytes, the scan stays inside them (the sanitizer build watches) and keeps only
// images that pass their checks.
TEST_F(ShelfdbRecover, ScanSurvivesRandomDamage) {
    const std::string clean = slurp(db);
    // The fixed seed repeats the same damage on each run, so a failing round can be run again.
    std::mt19937 rng(4);
    for (int round = 0; round < 150; ++round) {
        std::vector<uint8_t> bytes(clean.begin(), clean.end());
        // Every fifth round also cuts the file short, at any length from 0 up, so it may end
        // inside a block or the header. An empty result is why the next loop tests bytes.empty()
        // before taking a remainder.
        if (round % 5 == 0) bytes.resize(rng() % bytes.size());
        const int flips = 1 + static_cast<int>(rng() % 400);
        for (int i = 0; i < flips && !bytes.empty(); ++i) bytes[rng() % bytes.size()] = static_cast<uint8_t>(rng());
        const Salvage found = shelfdb_salvage(bytes, book_fields);
        for (const SalvagedRecord& r : found.records) {
            // An empty image marks a lost record, which has a problem text instead and nothing to
            // check.
            if (r.image.empty()) continue;
            ASSERT_EQ(rec_check_image(r.image.data(), static_cast<int>(r.image.size()), book_fields), RF_OK)
                << "round " << round << " record " << r.record;
        }
    }
}

TEST_F(ShelfdbRecover, RefusesToOverwriteAndLeavesAJournalAlone) {
    spill(db + "-journal", "left by a crash");
    const std::string before = slurp(db);
    const Outcome r = shelfdb("recover " + db + " " + fresh);
    EXPECT_EQ(r.exit_code, 0) << r.err;
    // "note: " is 6 characters and "-journal exists:" is 16, with the file name between them.
    EXPECT_EQ(r.out.substr(0, 6 + db.size() + 16), "note: " + db + "-journal exists:");
    EXPECT_NE(r.out.find("300 books saved"), std::string::npos) << r.out;
    EXPECT_EQ(slurp(db), before);
    EXPECT_EQ(slurp(db + "-journal"), "left by a crash");

    // The first run has made the new file, so the same command must now be refused.
    const Outcome again = shelfdb("recover " + db + " " + fresh);
    EXPECT_EQ(again.exit_code, 1);
    EXPECT_EQ(again.err, "shelfdb: create " + fresh + ": RF_FILE_EXISTS (-29)\n");
    // The same file under another spelling: it is refused because the target exists, without
    // comparing names.
    EXPECT_EQ(shelfdb("recover " + db + " ./" + db).exit_code, 1);
    EXPECT_EQ(slurp(db), before);
}

}  // namespace
