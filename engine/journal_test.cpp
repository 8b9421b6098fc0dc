// The journal: its bytes, the rules that decide whether an opener replays it, honest results around
// the commit point, and batches.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "engine/hdr.h"
#include "engine/journal_fixture.h"
#include "engine/journal_internal.h"
#include "engine/le.h"
#include "platform/dos/dos_record.h"

namespace {

using test_support::fail_from_nth;
using test_support::fail_nth;
using test_support::file_bytes;
using test_support::file_exists;
using test_support::write_bytes;

// Makes a journal header's checksum right again after a test changed its bytes.
void reseal(std::vector<uint8_t>& j) {
    le_put32(j.data() + JNL_HEADER_CHECKSUM, static_cast<int32_t>(checksum32(j.data(), JNL_HEADER_CHECKSUM, 0)));
}

class Journal : public test_support::JournalTest {
protected:
    int16_t add(const std::string& c) { return JournalTest::add(c, "note of " + c); }
    // The codes the file holds, in key order.
    std::vector<std::string> codes() {
        std::vector<std::string> out;
        for (int16_t r = rf_step(&file, 1, RF_FIRST); r == RF_OK; r = rf_step(&file, 1, RF_NEXT)) out.push_back(file.op_key);
        return out;
    }
    // A change that commits while every write after the journal's fails: the process is then
    // taken to have died before its blocks reached their places (its descriptors simply dropped).
    void add_and_die(const std::string& c) {
        apply_at_commit();
        fail_from_nth(DOS_CALL_WRITE, 2);
        EXPECT_EQ(add(c), RF_OK);
        EXPECT_NE(file.detail_status, RF_OK);  // the change stands; its writes in place failed
        journal_set_apply_interval(JNL_APPLY_AT_CHECKPOINT);
        die();
    }
};

// The layout the journal's header comment describes, byte by byte, after one change.
TEST_F(Journal, BytesAreAsDescribed) {
    ASSERT_EQ(add("alpha"), RF_OK);
    const auto j = file_bytes(journal);
    ASSERT_GE(j.size(), static_cast<size_t>(JNL_REGIONS_START + 2 * JNL_FRAME_SIZE));
    EXPECT_EQ(std::string(j.begin(), j.begin() + 8), "SLJOURNL");
    EXPECT_EQ(le_get16(j.data() + 8), 2);
    EXPECT_EQ(le_get16(j.data() + 10), JNL_FRAME_SIZE);
    EXPECT_EQ(le_get32(j.data() + 12), JNL_REGION_FRAMES);
    // The catalogue's identity, given to it (not all zero) at bytes 116..123 of its header block.
    const auto cat = file_bytes(name);
    EXPECT_EQ(std::vector<uint8_t>(j.begin() + 16, j.begin() + 24), std::vector<uint8_t>(cat.begin() + 116, cat.begin() + 124));
    EXPECT_NE(std::vector<uint8_t>(j.begin() + 16, j.begin() + 24), std::vector<uint8_t>(8, 0));
    EXPECT_EQ(le_get16(j.data() + 24), static_cast<int16_t>(name.size()));
    EXPECT_EQ(std::string(j.begin() + 26, j.begin() + 26 + static_cast<long>(name.size())), name);
    EXPECT_EQ(static_cast<uint32_t>(le_get32(j.data() + 508)), checksum32(j.data(), 508, 0));
    // Region 0 holds generation 1, started at the counter the catalogue had, with the 116 header
    // bytes it had then.
    const uint8_t* r0 = j.data() + JNL_REGION_HEADER;
    EXPECT_EQ(le_get32(r0), 1);
    EXPECT_EQ(le_get32(r0 + 4), file.change_counter - 1);
    EXPECT_EQ(le_get32(r0 + 12 + HDR_CHANGE_COUNTER), file.change_counter - 1);
    FileHeader started;
    EXPECT_TRUE(hdr_decode(r0 + 12, &started));
    EXPECT_EQ(started.next_record, 1);
    EXPECT_EQ(static_cast<uint32_t>(le_get32(r0 + 128)), checksum32(r0, 128, 0));
    EXPECT_EQ(le_get32(j.data() + JNL_REGION_HEADER + JNL_SECTOR), 0);  // region 1 unused
    // Frames: consecutive sequence numbers, blocks, the header last with the commit flag.
    const uint8_t* f = j.data() + JNL_REGIONS_START;
    int k = 0;
    for (; le_get16(f + 8) != JNL_HEADER_FRAME; ++k, f += JNL_FRAME_SIZE) {
        ASSERT_LT(k, 20);
        EXPECT_EQ(le_get32(f), 1);
        EXPECT_EQ(le_get32(f + 4), k);
        EXPECT_EQ(le_get16(f + 10), 0);
    }
    EXPECT_GE(k, 1);
    EXPECT_EQ(le_get32(f + 4), k);
    EXPECT_EQ(le_get16(f + 10), JNL_COMMIT);
    FileHeader h;
    ASSERT_TRUE(hdr_decode(f + JNL_FRAME_HEAD, &h));
    EXPECT_EQ(h.change_counter, file.change_counter);
    EXPECT_EQ(h.next_record, 2);
    // An exclusive close syncs the catalogue and the journal goes.
    ASSERT_EQ(rf_close(&file), RF_OK);
    EXPECT_FALSE(file_exists(journal));
}

// A change whose commit returned is in the file after a crash between its commit and its writes in
// place; one that never committed is not.
TEST_F(Journal, OpenReplaysWhatCommitted) {
    ASSERT_EQ(add("alpha"), RF_OK);
    add_and_die("bravo");
    EXPECT_TRUE(file_exists(journal));
    ASSERT_EQ(reopen(), RF_OK);
    EXPECT_EQ(codes(), (std::vector<std::string>{"alpha", "bravo"}));
    EXPECT_FALSE(file_exists(journal));  // done with once the catalogue is synced
    ASSERT_EQ(add("charlie"), RF_OK);
    ASSERT_EQ(rf_close(&file), RF_OK);
    ASSERT_EQ(reopen(), RF_OK);
    EXPECT_EQ(codes(), (std::vector<std::string>{"alpha", "bravo", "charlie"}));
}

// Journals that must never be applied, and one whose last change was torn.
TEST_F(Journal, WhatIsNeverReplayed) {
    apply_at_commit();  // alpha in its place: only bravo depends on the journal
    ASSERT_EQ(add("alpha"), RF_OK);
    add_and_die("bravo");
    const auto crashed = file_bytes(name);
    const auto left = file_bytes(journal);

    // The commit frame of the last change torn: that change is not there, the file sound.
    auto torn = left;
    size_t last = JNL_REGIONS_START;
    while (le_get16(torn.data() + last + 10) != JNL_COMMIT || le_get32(torn.data() + last + JNL_FRAME_HEAD + HDR_NEXT_RECORD) != 3)
        last += JNL_FRAME_SIZE;
    torn[last + JNL_FRAME_HEAD + 600] ^= 0xFF;
    write_bytes(name, crashed);
    write_bytes(journal, torn);
    ASSERT_EQ(reopen(), RF_OK);
    EXPECT_EQ(codes(), std::vector<std::string>{"alpha"});
    ASSERT_EQ(rf_close(&file), RF_OK);

    // Journals that are not this catalogue's at this moment: each is left alone, the catalogue opens
    // as it stands, untouched, and the open says what it found.
    struct Case {
        const char* what;
        void (*journal)(std::vector<uint8_t>&);
        void (*catalogue)(std::vector<uint8_t>&);
        RfJournalFound found;
    };
    auto same = [](std::vector<uint8_t>&) {};
    const Case cases[] = {
        {"another file's name",
         [](std::vector<uint8_t>& j) {
             j[JNL_INFO_NAME] ^= 0x20;
             reseal(j);
         },
         same, RF_JOURNAL_FOREIGN},
        {"another catalogue's identity (a namesake)",
         [](std::vector<uint8_t>& j) {
             j[JNL_INFO_ID] ^= 0x01;
             reseal(j);
         },
         same, RF_JOURNAL_FOREIGN},
        {"a catalogue without an identity",
         [](std::vector<uint8_t>&) {}, [](std::vector<uint8_t>& c) { std::memset(c.data() + HDR_CATALOGUE_ID, 0, HDR_ID_SIZE); },
         RF_JOURNAL_FOREIGN},
        {"a catalogue another program changed since (its counter raised, counts as found)",
         [](std::vector<uint8_t>&) {},
         [](std::vector<uint8_t>& c) { le_put32(c.data() + HDR_CHANGE_COUNTER, le_get32(c.data() + HDR_CHANGE_COUNTER) + 1); },
         RF_JOURNAL_OLDER},
        {"the older layout, without an identity",
         [](std::vector<uint8_t>& j) {
             le_put16(j.data() + 8, 1);
             reseal(j);
         },
         same, RF_JOURNAL_OLD_LAYOUT},
    };
    for (const Case& c : cases) {
        auto j = left;
        c.journal(j);
        auto cat = crashed;
        c.catalogue(cat);
        write_bytes(name, cat);
        write_bytes(journal, j);
        const auto before = file_bytes(name);
        ASSERT_EQ(rf_open_readonly(&file, name.c_str(), work, sizeof work), RF_OK) << c.what;
        EXPECT_EQ(file.journal_found, c.found) << c.what;
        EXPECT_STRNE(rf_journal_note(&file), "") << c.what;
        ASSERT_EQ(rf_close(&file), RF_OK);
        EXPECT_EQ(file_bytes(journal), j) << c.what;
        ASSERT_EQ(reopen(), RF_OK) << c.what;
        EXPECT_EQ(codes(), std::vector<std::string>{"alpha"}) << c.what;
        ASSERT_EQ(rf_close(&file), RF_OK);
        EXPECT_EQ(file_bytes(name), before) << c.what;
    }

    // A file that is not a catalogue, with this catalogue's journal beside it: nothing is written
    // into it, and it is refused as what it is.
    std::vector<uint8_t> text(400 * 40, 'x');
    for (size_t i = 39; i < text.size(); i += 40) text[i] = '\n';
    write_bytes(name, text);
    write_bytes(journal, left);
    EXPECT_EQ(reopen(), RF_BAD_HEADER);
    EXPECT_EQ(file_bytes(name), text);
    EXPECT_EQ(file_bytes(journal), left);
    write_bytes(name, crashed);

    // A journal whose catalogue is missing is left alone and nothing is made; a new catalogue
    // made under that name starts empty, the journal gone.
    std::remove(name.c_str());
    write_bytes(journal, left);
    EXPECT_EQ(reopen(), RF_NOT_FOUND);
    EXPECT_FALSE(file_exists(name));
    EXPECT_EQ(file_bytes(journal), left);
    ASSERT_EQ(rf_create(&file, name.c_str(), work, sizeof work), RF_OK);
    EXPECT_EQ(codes(), std::vector<std::string>{});
    EXPECT_FALSE(file_exists(journal));
}

// Past its last generation number the journal starts again at 1, never counting into 0 (the mark
// of a region never used), and what it holds is still replayed.
TEST_F(Journal, GenerationsStartAgainAfterTheLast) {
    journal_set_region_frames(JNL_MIN_REGION_FRAMES);
    journal_set_first_generation(JNL_LAST_GENERATION - 1);
    ASSERT_EQ(rf_close(&file), RF_OK);
    ASSERT_EQ(reopen(), RF_OK);
    std::vector<std::string> all;
    for (int n = 0; n < 60; ++n) {
        all.push_back("k" + std::to_string(100 + n));
        ASSERT_EQ(add(all.back()), RF_OK);
    }
    journal_set_first_generation(0);
    const auto j = file_bytes(journal);
    const uint32_t g0 = static_cast<uint32_t>(le_get32(j.data() + JNL_REGION_HEADER));
    const uint32_t g1 = static_cast<uint32_t>(le_get32(j.data() + JNL_REGION_HEADER + JNL_SECTOR));
    EXPECT_GE(std::max(g0, g1), 1u);
    EXPECT_LE(std::max(g0, g1), 10u) << "the generations went past the last one: " << g0 << ", " << g1;
    die();
    ASSERT_EQ(reopen(), RF_OK);
    EXPECT_EQ(codes(), all);
}

// A read-only opener that would have to replay says so and changes nothing; a writer then replays.
TEST_F(Journal, ReadOnlyOpenReportsNeededRecovery) {
    ASSERT_EQ(add("alpha"), RF_OK);
    add_and_die("bravo");
    const auto cat = file_bytes(name);
    const auto j = file_bytes(journal);
    EXPECT_EQ(rf_open_readonly(&file, name.c_str(), work, sizeof work), RF_NEEDS_RECOVERY);
    EXPECT_FALSE(rf_is_open(&file));
    EXPECT_EQ(file_bytes(name), cat);
    EXPECT_EQ(file_bytes(journal), j);
    ASSERT_EQ(reopen(), RF_OK);
    ASSERT_EQ(rf_close(&file), RF_OK);
    ASSERT_EQ(rf_open_readonly(&file, name.c_str(), work, sizeof work), RF_OK);
    EXPECT_EQ(codes(), (std::vector<std::string>{"alpha", "bravo"}));
}

// Failures before the commit point leave the file, the handle and its cursors as before and say
// so; a full device is named.
TEST_F(Journal, FailureBeforeTheCommitLeavesEverythingAsItWas) {
    ASSERT_EQ(add("alpha"), RF_OK);
    ASSERT_EQ(add("charlie"), RF_OK);
    ASSERT_EQ(rf_find(&file, 1, "alpha", 'S', RF_FIND_EQUAL), RF_OK);
    const auto before = file_bytes(name);
    const RecordFile handle_before = file;
    struct Case { const char* what; DosFaultPlan plan; int16_t expected; };
    DosFaultPlan full;
    full.disk_space = 0;
    DosFaultPlan write_fails;
    write_fails.call = DOS_CALL_WRITE;
    write_fails.nth = 1;
    DosFaultPlan sync_fails;
    sync_fails.call = DOS_CALL_SYNC_DATA;
    sync_fails.nth = 1;
    const Case cases[] = {
        {"disk full", full, RF_DISK_FULL},
        {"journal write refused", write_fails, RF_IO_ERROR},
        {"journal sync fails", sync_fails, RF_IO_ERROR},
    };
    for (const Case& c : cases) {
        dos_fault_plan(c.plan);
        EXPECT_EQ(add("bravo"), c.expected) << c.what;
        dos_fault_clear();
        EXPECT_EQ(file_bytes(name), before) << c.what;
        EXPECT_EQ(file.next_record, handle_before.next_record) << c.what;
        EXPECT_EQ(file.root_block, handle_before.root_block) << c.what;
        EXPECT_EQ(file.change_counter, handle_before.change_counter) << c.what;
        EXPECT_EQ(file.cursor_block[1], handle_before.cursor_block[1]) << c.what;
        EXPECT_EQ(file.cursor_slot[1], handle_before.cursor_slot[1]) << c.what;
        EXPECT_EQ(rf_step(&file, 1, RF_NEXT), RF_OK) << c.what;  // the cursor still on alpha
        EXPECT_STREQ(file.op_key, "charlie") << c.what;
        ASSERT_EQ(rf_find(&file, 1, "alpha", 'S', RF_FIND_EQUAL), RF_OK);
    }
    EXPECT_EQ(codes(), (std::vector<std::string>{"alpha", "charlie"}));
    ASSERT_EQ(add("bravo"), RF_OK);
    ASSERT_EQ(rf_close(&file), RF_OK);
    ASSERT_EQ(reopen(), RF_OK);
    EXPECT_EQ(codes(), (std::vector<std::string>{"alpha", "bravo", "charlie"}));
}

// Each change is one sync; a region that fills is checkpointed (the catalogue synced) and the next
// generation goes to the other region, over and over, and the file stays whole.
TEST_F(Journal, RegionsTakeTurns) {
    ASSERT_EQ(rf_close(&file), RF_OK);
    journal_set_region_frames(JNL_MIN_REGION_FRAMES);
    ASSERT_EQ(reopen(), RF_OK);
    dos_fault_clear();
    const int changes = 60;
    for (int i = 0; i < changes; ++i) ASSERT_EQ(add("c" + std::to_string(100 + i)), RF_OK);
    const int syncs = dos_call_count(DOS_CALL_SYNC_DATA);
    EXPECT_GT(syncs, changes);            // checkpoints came on top
    EXPECT_LT(syncs, changes + changes / 4);
    EXPECT_GE(file.journal.generation, 3u);
    add_and_die("zulu");
    journal_set_region_frames(JNL_REGION_FRAMES);
    ASSERT_EQ(reopen(), RF_OK);
    const auto got = codes();
    ASSERT_EQ(got.size(), static_cast<size_t>(changes + 1));
    EXPECT_EQ(got.back(), "zulu");
}

// A commit whose header could not reach its place leaves it to the next catalogue sync. When that
// sync comes from the region turn at the start of the next commit, the header it writes is the
// committed one, not that of the change in flight: a crash before that change commits leaves the
// catalogue as the last commit left it.
TEST_F(Journal, ARegionTurnWritesTheCommittedHeaderNotTheOneInFlight) {
    ASSERT_EQ(rf_close(&file), RF_OK);
    journal_set_region_frames(JNL_MIN_REGION_FRAMES);
    ASSERT_EQ(reopen(), RF_OK);
    // Fill the region until exactly one more add fits in it.
    ASSERT_EQ(add("c100"), RF_OK);
    int32_t before = file.journal.next_frame;
    ASSERT_EQ(add("c101"), RF_OK);
    const int32_t per_add = file.journal.next_frame - before;
    ASSERT_GT(per_add, 0);
    int n = 102;
    while (file.journal.next_frame + 2 * per_add <= static_cast<int32_t>(file.journal.frames))
        ASSERT_EQ(add("c" + std::to_string(n++)), RF_OK);
    ASSERT_LE(file.journal.next_frame + per_add, static_cast<int32_t>(file.journal.frames));
    // The last add of the region commits, but none of its writes in place lands.
    const uint32_t generation = file.journal.generation;
    fail_from_nth(DOS_CALL_WRITE, 2);
    ASSERT_EQ(add("c" + std::to_string(n++)), RF_OK);
    dos_fault_clear();
    ASSERT_EQ(file.journal.generation, generation);
    ASSERT_EQ(file.journal.header_unapplied, 1);
    const int32_t committed_next_record = file.next_record;
    // The next add turns the region (the catalogue is synced), then fails before its commit point;
    // the process dies there.
    fail_from_nth(DOS_CALL_SYNC_DATA, 2);
    EXPECT_NE(add("zulu"), RF_OK);
    dos_fault_clear();
    EXPECT_GT(file.journal.generation, generation);
    die();
    journal_set_region_frames(JNL_REGION_FRAMES);

    ASSERT_EQ(reopen(), RF_OK);
    EXPECT_EQ(file.next_record, committed_next_record);
    const auto got = codes();
    ASSERT_EQ(got.size(), static_cast<size_t>(n - 100));
    EXPECT_EQ(got.back(), "c" + std::to_string(n - 1));
}

// A batch commits once at its end; a crash before the end loses the batch and nothing before it.
TEST_F(Journal, BatchCommitsOnceAtItsEnd) {
    ASSERT_EQ(add("alpha"), RF_OK);
    ASSERT_EQ(rf_begin_batch(&file), RF_OK);
    dos_fault_clear();
    for (int i = 0; i < 20; ++i) ASSERT_EQ(add("b" + std::to_string(100 + i)), RF_OK);
    EXPECT_EQ(add("alpha"), RF_NOT_FOUND);  // refused inside the batch, which goes on
    EXPECT_EQ(dos_call_count(DOS_CALL_SYNC_DATA), 0);
    EXPECT_EQ(codes().size(), 21u);  // the batch's changes are seen by its own handle
    ASSERT_EQ(rf_end_batch(&file), RF_OK);
    EXPECT_EQ(dos_call_count(DOS_CALL_SYNC_DATA), 1);

    ASSERT_EQ(rf_begin_batch(&file), RF_OK);
    ASSERT_EQ(add("c100"), RF_OK);
    // The process dies with the batch open.
    die();
    ASSERT_EQ(reopen(), RF_OK);
    const auto got = codes();
    EXPECT_EQ(got.size(), 21u);
    EXPECT_EQ(got.front(), "alpha");
    EXPECT_EQ(got.back(), "b119");

    // rf_close commits a batch still open.
    ASSERT_EQ(rf_begin_batch(&file), RF_OK);
    ASSERT_EQ(add("d100"), RF_OK);
    ASSERT_EQ(rf_close(&file), RF_OK);
    ASSERT_EQ(reopen(), RF_OK);
    EXPECT_EQ(codes().back(), "d100");
}

// A batch that makes many blocks writes each new one to the catalogue once, before its commit
// point, and the journal only the blocks that existed before it and the header; a crash then finds
// the batch in the file. A change that makes few keeps them in the journal.
TEST_F(Journal, ALargeBatchWritesItsNewBlocksOnceAndJournalsOnlyWhatExisted) {
    for (int i = 0; i < 40; ++i) ASSERT_EQ(JournalTest::add("a" + std::to_string(1000 + i), std::string(150, 'n')), RF_OK);
    ASSERT_EQ(rf_close(&file), RF_OK);
    dos_record_start({name});
    ASSERT_EQ(reopen(), RF_OK);
    const int before = file.next_free_block;
    ASSERT_EQ(rf_begin_batch(&file), RF_OK);
    for (int i = 0; i < 3000; ++i) ASSERT_EQ(JournalTest::add("b" + std::to_string(1000 + i), std::string(150, 'n')), RF_OK);
    ASSERT_EQ(rf_end_batch(&file), RF_OK);
    const int after = file.next_free_block;
    die();
    const std::vector<DosEvent> log = dos_record_stop();
    ASSERT_GE(after - before, JNL_NEW_IN_PLACE_MIN);

    int catalogue = -1;
    for (const DosEvent& e : log)
        if (e.kind == DOS_EVENT_EXISTING && e.name == name) catalogue = e.file;
    std::vector<int> writes(static_cast<size_t>(after), 0);  // writes of each block in the catalogue
    int frames = 0;                                          // frames of the journal that are not zeros
    for (const DosEvent& e : log) {
        if (e.kind != DOS_EVENT_WRITE) continue;
        if (e.file == catalogue) {
            for (int64_t at = e.offset / BLOCK_SIZE * BLOCK_SIZE; at < e.offset + static_cast<int64_t>(e.bytes.size());
                 at += BLOCK_SIZE)
                if (at >= BLOCK_SIZE && at / BLOCK_SIZE - 1 < after) ++writes[static_cast<size_t>(at / BLOCK_SIZE - 1)];
        } else if (e.offset >= JNL_REGIONS_START) {
            for (size_t f = 0; f + JNL_FRAME_SIZE <= e.bytes.size(); f += JNL_FRAME_SIZE)
                if (std::any_of(e.bytes.begin() + static_cast<long>(f), e.bytes.begin() + static_cast<long>(f + JNL_FRAME_SIZE),
                                [](uint8_t b) { return b != 0; }))
                    ++frames;
        }
    }
    for (int b = before; b < after; ++b) EXPECT_EQ(writes[static_cast<size_t>(b)], 1) << "block " << b;
    EXPECT_LE(frames, before + 1);  // the blocks that existed, at most, and the header
    ASSERT_EQ(reopen(), RF_OK);
    EXPECT_EQ(codes().size(), 3040u);

    // One add that splits a leaf journals its new block with the rest: a single sync.
    const int16_t blocks = file.next_free_block;
    for (int i = 0; file.next_free_block == blocks && i < 100; ++i) {
        dos_fault_clear();
        ASSERT_EQ(JournalTest::add("c" + std::to_string(1000 + i), std::string(150, 'n')), RF_OK);
    }
    ASSERT_GT(file.next_free_block, blocks);
    EXPECT_EQ(dos_call_count(DOS_CALL_SYNC_DATA), 1);
}

// A batch larger than one commit of the journal can carry commits in parts that fit it, however
// large the cache.
TEST_F(Journal, ABatchLargerThanARegionCommitsInPartsThatFit) {
    ASSERT_EQ(rf_close(&file), RF_OK);
    journal_set_region_frames(JNL_MIN_REGION_FRAMES);
    ASSERT_EQ(reopen(), RF_OK);
    ASSERT_EQ(rf_begin_batch(&file), RF_OK);
    for (int i = 0; i < 300; ++i) ASSERT_EQ(JournalTest::add("e" + std::to_string(1000 + i), std::string(150, 'n')), RF_OK) << i;
    ASSERT_EQ(rf_end_batch(&file), RF_OK);
    ASSERT_EQ(rf_close(&file), RF_OK);
    ASSERT_EQ(reopen(), RF_OK);
    EXPECT_EQ(codes().size(), 300u);
}

}  // namespace

namespace {

// Shared access: a process that dies between its commit and its writes in place leaves the change
// in the journal only; another opener completes it when it next takes the file lock, before it
// reads anything.
TEST_F(Journal, SharedOpenerCompletesAChangeAnotherLeftInTheJournal) {
    ASSERT_EQ(add("alpha"), RF_OK);
    ASSERT_EQ(rf_close(&file), RF_OK);
    RecordFile other{};
    char other_work[400];
    ASSERT_EQ(rf_open_shared(&file, name.c_str(), work, sizeof work), RF_OK);
    ASSERT_EQ(rf_open_shared(&other, name.c_str(), other_work, sizeof other_work), RF_OK);
    EXPECT_EQ(codes(), std::vector<std::string>{"alpha"});  // the other one has read the file

    const auto before = file_bytes(name);
    ASSERT_EQ(add("bravo"), RF_OK);
    // As if the writer had died before any of its blocks reached the catalogue.
    write_bytes(name, before);
    dos_close(file.file_handle);
    dos_close(file.journal.handle);
    cache_forget(file.file_handle);
    file.state = 'C';

    std::vector<std::string> seen;
    for (int16_t r = rf_step(&other, 1, RF_FIRST); r == RF_OK; r = rf_step(&other, 1, RF_NEXT)) seen.push_back(other.op_key);
    EXPECT_EQ(seen, (std::vector<std::string>{"alpha", "bravo"}));
    ASSERT_EQ(rf_close(&other), RF_OK);
    ASSERT_EQ(reopen(), RF_OK);
    EXPECT_EQ(codes(), (std::vector<std::string>{"alpha", "bravo"}));
}

}  // namespace

namespace {

// Shared access: the writer of a change dies at any write after its commit point, with the change
// reported done; another opener that takes the file lock next finds it, whatever had reached the
// catalogue. (The header goes in place only after every block: one found in place with blocks
// missing would make the other opener take the change as applied.)
TEST_F(Journal, ASharedChangeReportedDoneSurvivesItsWriterDyingAtAnyWrite) {
    ASSERT_EQ(rf_close(&file), RF_OK);
    int tried_after_commit = 0;
    for (int nth = 1; nth < 40; ++nth) {
        SCOPED_TRACE("every write from the " + std::to_string(nth) + "th on fails");
        std::remove(name.c_str());
        std::remove(journal.c_str());
        create();
        // Enough books for a tree of more than one leaf, so that a change writes several blocks.
        for (int i = 0; i < 40; ++i) ASSERT_EQ(JournalTest::add("a" + std::to_string(100 + i), std::string(150, 'n')), RF_OK);
        ASSERT_EQ(rf_close(&file), RF_OK);
        RecordFile other{};
        char other_work[400];
        ASSERT_EQ(rf_open_shared(&file, name.c_str(), work, sizeof work), RF_OK);
        ASSERT_EQ(rf_open_shared(&other, name.c_str(), other_work, sizeof other_work), RF_OK);

        fail_from_nth(DOS_CALL_WRITE, nth);
        const int16_t added = JournalTest::add("a1005", std::string(150, 'n'));
        const bool all_written = dos_call_count(DOS_CALL_WRITE) < nth;
        dos_fault_clear();
        if (added == RF_OK && file.detail_status != RF_OK) ++tried_after_commit;
        // The writer dies: its descriptors go, nothing more is written.
        cache_forget(file.file_handle);
        dos_close(file.file_handle);
        if (file.journal.handle >= 0) dos_close(file.journal.handle);
        file.state = RF_STATE_CLOSED;

        std::vector<std::string> seen;
        int16_t r = rf_step(&other, 1, RF_FIRST);
        for (; r == RF_OK; r = rf_step(&other, 1, RF_NEXT)) seen.push_back(other.op_key);
        EXPECT_EQ(r, RF_NOT_FOUND);
        ASSERT_EQ(rf_close(&other), RF_OK);
        const bool there = std::find(seen.begin(), seen.end(), "a1005") != seen.end();
        EXPECT_EQ(there, added == RF_OK) << "the add returned " << added;
        EXPECT_EQ(seen.size(), added == RF_OK ? 41u : 40u);
        if (all_written) break;
    }
    // The sweep reached the writes in place after the commit point.
    EXPECT_GT(tried_after_commit, 1);
}

// A shared opener that closed normally left nothing to replay while another still has the file:
// its close's checkpoint record covers its last generation, so even an opener that may only read
// opens the catalogue.
TEST_F(Journal, WhatASharedOpenerClosedNeedsNoRecovery) {
    ASSERT_EQ(rf_close(&file), RF_OK);
    RecordFile other{};
    char other_work[400];
    ASSERT_EQ(rf_open_shared(&other, name.c_str(), other_work, sizeof other_work), RF_OK);
    ASSERT_EQ(rf_open_shared(&file, name.c_str(), work, sizeof work), RF_OK);
    ASSERT_EQ(add("alpha"), RF_OK);
    ASSERT_EQ(add("bravo"), RF_OK);
    ASSERT_EQ(rf_close(&file), RF_OK);
    ASSERT_TRUE(file_exists(journal));  // the other opener's journal stays

    ASSERT_EQ(rf_open_readonly(&file, name.c_str(), work, sizeof work), RF_OK);
    EXPECT_EQ(file.journal_found, RF_JOURNAL_NONE);
    EXPECT_EQ(codes(), (std::vector<std::string>{"alpha", "bravo"}));
    ASSERT_EQ(rf_close(&other), RF_OK);
}

}  // namespace

namespace {

// A change whose journal sync fails is reported failed and is never replayed, though its frames
// may well be in the file; when even clearing its first frame cannot be made durable, the handle
// refuses every later change instead of building on it.
TEST_F(Journal, AChangeWhoseSyncFailedIsNeverReplayed) {
    ASSERT_EQ(add("alpha"), RF_OK);
    fail_nth(DOS_CALL_SYNC_DATA, 1);
    EXPECT_EQ(add("bravo"), RF_IO_ERROR);
    dos_fault_clear();
    die();
    ASSERT_EQ(reopen(), RF_OK);
    EXPECT_EQ(codes(), std::vector<std::string>{"alpha"});

    fail_from_nth(DOS_CALL_SYNC_DATA, 1);
    EXPECT_EQ(add("charlie"), RF_IO_ERROR);
    dos_fault_clear();
    EXPECT_EQ(add("delta"), RF_IO_ERROR);
    EXPECT_EQ(codes(), std::vector<std::string>{"alpha"});
}

}  // namespace
