// When committed changes reach their place in the catalogue: at once in shared access and after a
// pause, else later, the journal holding them meanwhile. What a process that dies while writes in
// place wait leaves must open with every committed change, and a change given up must leave the
// committed bytes that were still waiting as they were.
#include <gtest/gtest.h>

#include <string>

#include "engine/hdr.h"
#include "engine/journal_fixture.h"

namespace {

using test_support::fail_nth;
using test_support::file_bytes;
using test_support::file_exists;

class WritesInPlace : public test_support::JournalTest {
protected:
    // The note of book `c`, or "(none)".
    std::string note_of(const std::string& c) {
        if (rf_find(&file, 1, c.c_str(), 'S', RF_FIND_EQUAL) != RF_OK || rf_read(&file, fields) != RF_OK) return "(none)";
        return note;
    }
    int16_t set_note(const std::string& c, const std::string& n) {
        if (note_of(c) == "(none)") return RF_NOT_FOUND;
        std::snprintf(note, sizeof note, "%s", n.c_str());
        return rf_update(&file, fields);
    }
    // The next record number the catalogue's own header holds now.
    int32_t next_record_on_disk() {
        FileHeader h{};
        const auto bytes = file_bytes(name);
        return hdr_decode(bytes.data(), &h) ? h.next_record : -1;
    }
};

// The catalogue's own bytes after two quick changes: at once in shared access or with no waiting,
// the first change only after a pause, none while writes wait for a checkpoint; the close writes
// everything and ends the journal in each case.
TEST_F(WritesInPlace, CommittedChangesReachTheCatalogueAsTheSettingSays) {
    struct Case {
        const char* what;
        bool shared;
        int interval;
        int32_t after_first, after_second;  // next_record in the file's header; 1 = as created
    };
    const Case cases[] = {
        {"exclusive, at every commit", false, 0, 2, 3},
        {"exclusive, after a pause", false, JNL_APPLY_INTERVAL_MS, 2, -1},
        {"exclusive, at checkpoints", false, JNL_APPLY_AT_CHECKPOINT, 1, 1},
        {"shared, whatever the setting", true, JNL_APPLY_AT_CHECKPOINT, 2, 3},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(rf_close(&file), RF_OK);
        std::remove(name.c_str());
        create();
        ASSERT_EQ(rf_close(&file), RF_OK);
        journal_set_apply_interval(c.interval);
        ASSERT_EQ(c.shared ? rf_open_shared(&file, name.c_str(), work, sizeof work) : reopen(), RF_OK) << c.what;
        ASSERT_EQ(add("a", "first"), RF_OK);
        EXPECT_EQ(next_record_on_disk(), c.after_first) << c.what;
        ASSERT_EQ(add("b", "second"), RF_OK);
        // The second change of "after a pause" comes within the interval or not, as the machine runs.
        if (c.after_second >= 0) {
            EXPECT_EQ(next_record_on_disk(), c.after_second) << c.what;
        }
        ASSERT_EQ(rf_close(&file), RF_OK);
        EXPECT_EQ(next_record_on_disk(), 3) << c.what;
        if (!c.shared) {
            EXPECT_FALSE(file_exists(journal)) << c.what;
        }
        ASSERT_EQ(reopen(), RF_OK);
        EXPECT_EQ(note_of("a") + "," + note_of("b"), "first,second") << c.what;
    }
}

// A change given up while the block it changed still waits for its place: the committed bytes come
// back, in the handle and in the file after the close.
TEST_F(WritesInPlace, AChangeGivenUpKeepsWhatWaitedForItsPlace) {
    ASSERT_EQ(add("a", "one"), RF_OK);
    ASSERT_EQ(set_note("a", "two"), RF_OK);
    fail_nth(DOS_CALL_SYNC_DATA, 1);  // the commit of the next change
    EXPECT_NE(set_note("a", "three"), RF_OK);
    dos_fault_clear();
    EXPECT_EQ(note_of("a"), "two");
    ASSERT_EQ(rf_close(&file), RF_OK);
    ASSERT_EQ(reopen(), RF_OK);
    EXPECT_EQ(note_of("a"), "two");
}

// Death after changes whose writes in place waited, the journal's regions turning meanwhile: at a
// turn the catalogue gets everything committed, also the committed bytes of a block that the change
// in flight holds, since the region the next generation overwrites is no longer there to replay.
TEST_F(WritesInPlace, DeathWhileWritesWaitLosesNothingCommitted) {
    ASSERT_EQ(rf_close(&file), RF_OK);
    journal_set_region_frames(JNL_MIN_REGION_FRAMES);
    ASSERT_EQ(reopen(), RF_OK);
    ASSERT_EQ(add("a", "v0"), RF_OK);
    ASSERT_EQ(add("b", "kept"), RF_OK);
    int v = 0;
    // Each update is two frames (the leaf, the header): the next one then starts a generation.
    while (file.journal.next_frame + 2 <= static_cast<int32_t>(file.journal.frames))
        ASSERT_EQ(set_note("a", "v" + std::to_string(++v)), RF_OK);
    const uint32_t generation = file.journal.generation;
    // The catalogue is synced at the turn; the commit's own sync then fails: the change is given up.
    fail_nth(DOS_CALL_SYNC_DATA, 2);
    EXPECT_NE(set_note("a", "lost"), RF_OK);
    EXPECT_EQ(file.journal.generation, generation + 1) << "the failed change turned the region";
    EXPECT_EQ(note_of("a"), "v" + std::to_string(v));
    die();
    ASSERT_EQ(reopen(), RF_OK);
    EXPECT_EQ(note_of("a"), "v" + std::to_string(v));
    EXPECT_EQ(note_of("b"), "kept");

    // And more changes that wait, then death: the journal gives them all back.
    for (int k = 0; k < 40; ++k) ASSERT_EQ(set_note("b", "w" + std::to_string(k)), RF_OK);
    ASSERT_EQ(add("c", "new"), RF_OK);
    die();
    ASSERT_EQ(reopen(), RF_OK);
    EXPECT_EQ(note_of("a") + "," + note_of("b") + "," + note_of("c"), "v" + std::to_string(v) + ",w39,new");
}

}  // namespace
