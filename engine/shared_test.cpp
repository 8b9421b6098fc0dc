// Shared access between real processes: the file lock and its wait, change detection, slots,
// key locks in the lock table and their dead owners, positions, and many writers on one file.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/hdr.h"
#include "engine/ix.h"
#include "engine/ix_check.h"
#include "engine/le.h"
#include "engine/lock.h"
#include "engine/op.h"
#include "engine/shared_test_support.h"
#include "engine/test_support.h"

using namespace test_support;
using namespace shared_test;

namespace {

class Shared : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        create();
        ASSERT_EQ(rf_close(&file), RF_OK);
    }
    void TearDown() override {
        for (RecordFile* h : {&p, &q}) rf_close(h);
        EngineTest::TearDown();
    }
    int16_t open_shared(RecordFile* h) { return rf_open_shared(h, name.c_str(), work, sizeof work); }
    int16_t add(RecordFile* h, const char* title, const char* author = "x") {
        return rf_add(h, rec.set(title, author));
    }
    // The title of the record the handle is on, or "?" when it cannot be read.
    std::string title_of(RecordFile* h) {
        rec.set("");
        return rf_read(h, rec.fields) == RF_OK ? std::string(rec.item.title) : std::string("?");
    }
    std::string author_of(RecordFile* h, const char* title) {
        if (rf_find(h, 1, title, 'S', RF_FIND_EQUAL) != RF_OK) return "?";
        rec.set("");
        return rf_read(h, rec.fields) == RF_OK ? std::string(rec.item.author) : std::string("?");
    }

    RecordFile p{}, q{};
    ItemFields rec;
};

TEST_F(Shared, SharedAndExclusiveOpenersKeepEachOtherOut) {
    ASSERT_EQ(open_shared(&p), RF_OK);
    EXPECT_EQ(p.access_mode, 'S');
    EXPECT_EQ(p.write_policy, 1);
    EXPECT_EQ(p.lock_slot, 0);
    EXPECT_EQ(p.file_lock, 'U');  // held only during an operation
    ASSERT_EQ(open_shared(&q), RF_OK);
    EXPECT_EQ(q.lock_slot, 1);

    const std::string file_name = name;
    auto open_exclusive = [&] {
        RecordFile x{};
        return rf_open(&x, file_name.c_str(), work, sizeof work) == RF_NOT_FOUND ? 0 : 1;
    };
    EXPECT_EQ(finish(spawn(open_exclusive)), 0);

    ASSERT_EQ(rf_close(&p), RF_OK);
    ASSERT_EQ(rf_close(&q), RF_OK);
    ASSERT_EQ(rf_open(&p, name.c_str(), work, sizeof work), RF_OK);
    auto open_shared_child = [&] {
        RecordFile x{};
        return rf_open_shared(&x, file_name.c_str(), work, sizeof work) == RF_NOT_FOUND ? 0 : 1;
    };
    EXPECT_EQ(finish(spawn(open_shared_child)), 0);
}

TEST_F(Shared, WithoutByteRangeLocksTheOpenIsExclusive) {
    fail_from_nth(DOS_CALL_LOCK, 1);
    ASSERT_EQ(open_shared(&p), RF_OK);
    EXPECT_EQ(p.access_mode, 'E');
    EXPECT_EQ(p.write_policy, 3);
    EXPECT_EQ(add(&p, "one"), RF_OK);
    ASSERT_EQ(rf_close(&p), RF_OK);

    // Another process holds the file in shared access, so the exclusive re-open is refused too.
    dos_fault_clear();
    ASSERT_EQ(open_shared(&q), RF_OK);
    fail_from_nth(DOS_CALL_LOCK, 1);
    EXPECT_EQ(open_shared(&p), RF_OPEN_LOCK_FAILED);
    EXPECT_FALSE(rf_is_open(&p));
}

// Every failure of a shared open closes the file: nothing of it keeps exclusive openers out.
TEST_F(Shared, EverySharedOpenFailureClosesTheFile) {
    struct Case {
        const char* what;
        int nth_read;
        int16_t expected;
    } const cases[] = {
        {"lock word", 1, RF_IO_ERROR},
        {"header", 2, RF_SHORT_READ},
        {"root block", 3, RF_IO_ERROR},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fail_nth(DOS_CALL_READ, c.nth_read);
        EXPECT_EQ(open_shared(&p), c.expected);
        EXPECT_FALSE(rf_is_open(&p));
        dos_fault_clear();
        ASSERT_EQ(rf_open(&q, name.c_str(), work, sizeof work), RF_OK);
        ASSERT_EQ(rf_close(&q), RF_OK);
    }
}

// A file cut before its lock word, as one that another process is still making: the shared open
// reports a short read, the answer an opener waiting for the file retries on, not an I/O error.
TEST_F(Shared, AFileEndingBeforeTheLockWordIsAShortRead) {
    const std::vector<uint8_t> whole = file_bytes(name);
    for (const size_t size : {size_t{0}, size_t{HDR_LOCK_WORD + 1}}) {
        SCOPED_TRACE(size);
        const std::vector<uint8_t> cut(whole.begin(), whole.begin() + static_cast<long>(size));
        write_bytes(name, cut);
        EXPECT_EQ(open_shared(&p), RF_SHORT_READ);
        EXPECT_FALSE(rf_is_open(&p));
        EXPECT_EQ(file_bytes(name), cut);
    }
}

TEST_F(Shared, RefusedLockOrUnreadableHeaderFailsTheOperationAndLeavesTheLockFree) {
    ASSERT_EQ(open_shared(&p), RF_OK);
    ASSERT_EQ(add(&p, "one"), RF_OK);
    fail_nth(DOS_CALL_LOCK, 1);
    EXPECT_EQ(rf_find(&p, 1, "one", 'S', RF_FIND_EQUAL), RF_LOCK_FAILED);
    EXPECT_EQ(p.file_lock, 'U');

    fail_nth(DOS_CALL_READ, 1);  // the header read right after the lock is taken
    EXPECT_EQ(rf_add(&p, rec.set("two")), RF_LOCK_FAILED);
    EXPECT_EQ(p.file_lock, 'U');
    EXPECT_EQ(p.write_depth, 0);
    dos_fault_clear();
    EXPECT_EQ(rf_find(&p, 1, "one", 'S', RF_FIND_EQUAL), RF_OK);
    EXPECT_EQ(rf_find(&p, 1, "two", 'S', RF_FIND_EQUAL), RF_NOT_FOUND);
}

// B opens, or (already open) reads, while A is inside an operation: B waits for its end.
TEST_F(Shared, ASecondProcessWaitsForTheFileLockAndSeesTheChange) {
    for (const bool b_open_first : {false, true}) {
        SCOPED_TRACE(b_open_first ? "B reads" : "B opens");
        Channel b_ready, b_go, held, go, counted;
        const std::string file_name = name;
        const pid_t b = spawn([&] {
            if (!b_go.receive()) return 1;
            RecordFile f{};
            if (rf_open_shared(&f, file_name.c_str(), work, sizeof work) != RF_OK) return 2;
            if (b_open_first) {
                b_ready.send();
                if (!b_go.receive()) return 3;
            }
            counted.send(static_cast<char>(count_entries(&f, RF_DATA_INDEX)));
            return rf_close(&f) == RF_OK ? 0 : 4;
        });
        if (b_open_first) {
            b_go.send();
            ASSERT_TRUE(b_ready.receive());
        }
        const pid_t a = spawn([&] {
            RecordFile f{};
            ItemFields r;
            if (rf_open_shared(&f, file_name.c_str(), work, sizeof work) != RF_OK) return 1;
            if (op_begin_change(&f) != RF_OK) return 2;
            held.send();
            if (!go.receive()) return 3;
            if (rf_add(&f, r.set("from A")) != RF_OK) return 4;
            if (op_end_change(&f) != RF_OK) return 5;
            return rf_close(&f) == RF_OK ? 0 : 6;
        });
        ASSERT_TRUE(held.receive());
        b_go.send();
        // B cannot get past A's operation; once it does, it sees the record A added.
        EXPECT_FALSE(counted.receive(300));
        go.send();
        char count = 0;
        EXPECT_TRUE(counted.receive(CHILD_TIMEOUT_MS, &count));
        EXPECT_EQ(count, b_open_first ? 2 : 1);
        EXPECT_EQ(finish(a), 0);
        EXPECT_EQ(finish(b), 0);
    }
}

// The shared openers' journal stays while any of them has the file open, and goes with the last
// one to close; the next opener starts a new one.
TEST_F(Shared, TheLastSharedOpenerToCloseRemovesTheJournal) {
    const std::string journal = name + JOURNAL_SUFFIX;
    ASSERT_EQ(open_shared(&p), RF_OK);
    ASSERT_EQ(open_shared(&q), RF_OK);
    ASSERT_EQ(add(&p, "one"), RF_OK);
    ASSERT_EQ(add(&q, "two"), RF_OK);
    ASSERT_EQ(rf_close(&p), RF_OK);
    EXPECT_TRUE(file_exists(journal));
    ASSERT_EQ(add(&q, "three"), RF_OK);
    ASSERT_EQ(rf_close(&q), RF_OK);
    EXPECT_FALSE(file_exists(journal));
    ASSERT_EQ(open_shared(&p), RF_OK);
    EXPECT_EQ(count_entries(&p, 1), 3);
    ASSERT_EQ(add(&p, "four"), RF_OK);
    EXPECT_EQ(le_get32(file_bytes(journal).data() + JNL_REGION_HEADER), 1);  // generation 1 again
    ASSERT_EQ(rf_close(&p), RF_OK);
    EXPECT_FALSE(file_exists(journal));
}

// In shared access a change's blocks reach their place before its header does: another process
// that finds the header in place takes the change as applied. A process whose writes fail from
// the Nth on after its commit, and that then goes away without closing, never loses a change it
// reported done, whichever write was the first to fail.
TEST_F(Shared, AChangeReportedDoneSurvivesItsWritesInPlaceFailing) {
    ASSERT_EQ(open_shared(&p), RF_OK);  // the holder keeps the file open throughout
    for (int i = 0; i < 30; ++i) ASSERT_EQ(add(&p, ("before " + std::to_string(i)).c_str()), RF_OK);
    const std::string file_name = name;
    int done = 0;
    for (int n = 1; n <= 40; ++n) {
        SCOPED_TRACE(n);
        const std::string title = "added at " + std::to_string(n);
        Channel said;
        const pid_t child = spawn([&] {
            RecordFile f{};
            ItemFields r;
            if (rf_open_shared(&f, file_name.c_str(), work, sizeof work) != RF_OK) return 1;
            fail_from_nth(DOS_CALL_WRITE, n);
            said.send(rf_add(&f, r.set(title.c_str())) == RF_OK ? 'y' : 'n');
            return 0;  // gone without closing
        });
        char answer = 0;
        ASSERT_TRUE(said.receive(CHILD_TIMEOUT_MS, &answer));
        EXPECT_EQ(finish(child), 0);
        const bool found = rf_find(&p, 1, title.c_str(), 'S', RF_FIND_EQUAL) == RF_OK;
        if (answer == 'y') {
            ++done;
            EXPECT_TRUE(found) << "add said done";
        }
        TreeCheck check{};
        ASSERT_EQ(op_begin_read(&p), RF_OK);
        EXPECT_EQ(ix_check(&p, -1, &check), RF_OK) << check.problem;
        op_end_read(&p);
    }
    EXPECT_GE(done, 10);  // the faults also hit writes after the commit point
}

TEST_F(Shared, CachedBlocksAreForgottenWhenAnotherProcessChangedTheFile) {
    ASSERT_EQ(open_shared(&p), RF_OK);
    ASSERT_EQ(add(&p, "mine"), RF_OK);
    EXPECT_EQ(count_entries(&p, 1), 1);  // the leaf is in this process's cache now
    const std::string file_name = name;
    EXPECT_EQ(finish(spawn([&] {
                  RecordFile f{};
                  ItemFields r;
                  if (rf_open_shared(&f, file_name.c_str(), work, sizeof work) != RF_OK) return 1;
                  if (rf_add(&f, r.set("theirs", "them")) != RF_OK) return 2;
                  return rf_close(&f) == RF_OK ? 0 : 3;
              })),
              0);
    EXPECT_EQ(count_entries(&p, 1), 2);
    EXPECT_EQ(author_of(&p, "theirs"), "them");
}

TEST_F(Shared, OnlyOneHundredTwentyEightHandlesGetASlot) {
    Channel ready, done;
    const std::string file_name = name;
    const pid_t holder = spawn([&] {
        std::vector<RecordFile> handles(HDR_SLOTS);
        for (RecordFile& h : handles)
            if (rf_open_shared(&h, file_name.c_str(), work, sizeof work) != RF_OK) return 1;
        if (handles.back().lock_slot != HDR_SLOTS - 1) return 2;
        ready.send();
        if (!done.receive()) return 3;
        for (RecordFile& h : handles)
            if (rf_close(&h) != RF_OK) return 4;
        return 0;
    });
    ASSERT_TRUE(ready.receive());
    EXPECT_EQ(open_shared(&p), RF_NOT_FOUND);
    EXPECT_FALSE(rf_is_open(&p));
    done.send();
    EXPECT_EQ(finish(holder), 0);
    ASSERT_EQ(open_shared(&p), RF_OK);
    EXPECT_EQ(p.lock_slot, 0);
}

// A process that locks "alpha" (its record) and the author key of "beta", then waits to be killed.
class SharedLocks : public Shared {
protected:
    void SetUp() override {
        Shared::SetUp();
        ASSERT_EQ(open_shared(&p), RF_OK);
        ASSERT_EQ(add(&p, "alpha", "ann"), RF_OK);
        ASSERT_EQ(add(&p, "beta", "bob"), RF_OK);
        const std::string file_name = name;
        Channel locked;
        owner = spawn([&] {
            RecordFile f{};
            if (rf_open_shared(&f, file_name.c_str(), work, sizeof work) != RF_OK) return 1;
            if (rf_find(&f, 1, "alpha", 'S', RF_FIND_EQUAL) != RF_OK || rf_lock_record(&f) != RF_OK) return 2;
            if (rf_find(&f, 2, "bob", 'S', RF_FIND_EQUAL) != RF_OK || key_lock(&f, 2) != RF_OK) return 3;
            locked.send();
            done.receive();  // holds its locks until the test is over, or until it is killed
            return rf_close(&f) == RF_OK ? 0 : 4;
        });
        ASSERT_TRUE(locked.receive());
    }
    void TearDown() override {
        if (owner > 0) {
            done.send();
            EXPECT_EQ(finish(owner), 0);
        }
        Shared::TearDown();
    }
    void kill_owner() {
        kill(owner, SIGKILL);
        EXPECT_EQ(finish(owner), 128 + SIGKILL);
        owner = -1;
    }
    pid_t owner = -1;
    Channel done;
};

TEST_F(SharedLocks, ARecordLockedByAnotherProcessRefusesUpdateAndDelete) {
    ASSERT_EQ(rf_find(&p, 1, "alpha", 'S', RF_FIND_EQUAL), RF_OK);
    EXPECT_EQ(title_of(&p), "alpha");  // reading a locked record is allowed
    EXPECT_EQ(key_lock_test(&p, RF_DATA_INDEX), RF_KEY_LOCKED);
    EXPECT_EQ(rf_update(&p, rec.set("alpha", "ann2")), RF_RECORD_LOCKED);
    ASSERT_EQ(rf_find(&p, 1, "alpha", 'S', RF_FIND_EQUAL), RF_OK);
    EXPECT_EQ(rf_delete(&p, rec.fields), RF_RECORD_LOCKED);
    EXPECT_EQ(author_of(&p, "alpha"), "ann");
    EXPECT_EQ(count_entries(&p, RF_DATA_INDEX), 2);
}

TEST_F(SharedLocks, AKeyLockProtectsItsOneEntry) {
    ASSERT_EQ(rf_find(&p, 1, "beta", 'S', RF_FIND_EQUAL), RF_OK);
    // The author's key is locked: the update is refused and its earlier key changes are undone.
    EXPECT_EQ(rf_update(&p, rec.set("beta2", "bill")), RF_KEY_LOCKED);
    EXPECT_EQ(author_of(&p, "beta"), "bob");
    EXPECT_EQ(rf_find(&p, 1, "beta2", 'S', RF_FIND_EQUAL), RF_NOT_FOUND);
    // Its other keys and its image are free.
    ASSERT_EQ(rf_find(&p, 1, "beta", 'S', RF_FIND_EQUAL), RF_OK);
    EXPECT_EQ(rf_update(&p, rec.set("beta2", "bob")), RF_OK);
    EXPECT_EQ(author_of(&p, "beta2"), "bob");
    // The owner's lock is not ours to give up or take.
    ASSERT_EQ(rf_find(&p, 2, "bob", 'S', RF_FIND_EQUAL), RF_OK);
    EXPECT_EQ(key_lock_test(&p, 2), RF_KEY_LOCKED);
    EXPECT_EQ(key_unlock(&p, 2), RF_KEY_LOCKED);
    EXPECT_EQ(key_lock(&p, 2), RF_KEY_LOCKED);
    EXPECT_EQ(p.lock_state[2], 'U');
    // Deleting the record would remove the locked key: refused before any key goes.
    ASSERT_EQ(rf_find(&p, 1, "beta2", 'S', RF_FIND_EQUAL), RF_OK);
    EXPECT_EQ(rf_delete(&p, rec.fields), RF_KEY_LOCKED);
    EXPECT_EQ(author_of(&p, "beta2"), "bob");
    ASSERT_EQ(rf_find(&p, 2, "bob", 'S', RF_FIND_EQUAL), RF_OK);
    EXPECT_EQ(title_of(&p), "beta2");
}

TEST_F(SharedLocks, AKilledOwnersLocksBlockNobody) {
    kill_owner();
    ASSERT_EQ(rf_find(&p, 2, "bob", 'S', RF_FIND_EQUAL), RF_OK);
    EXPECT_EQ(key_lock_test(&p, 2), RF_NOT_LOCKED);  // the dead owner's entry goes
    ASSERT_EQ(rf_find(&p, 1, "alpha", 'S', RF_FIND_EQUAL), RF_OK);
    EXPECT_EQ(rf_update(&p, rec.set("alpha", "ann2")), RF_OK);
    EXPECT_EQ(author_of(&p, "alpha"), "ann2");
    ASSERT_EQ(rf_find(&p, 1, "beta", 'S', RF_FIND_EQUAL), RF_OK);
    EXPECT_EQ(rf_update(&p, rec.set("beta", "bill")), RF_OK);
    EXPECT_EQ(author_of(&p, "beta"), "bill");
    ASSERT_EQ(rf_find(&p, 1, "alpha", 'S', RF_FIND_EQUAL), RF_OK);
    EXPECT_EQ(rf_delete(&p, rec.fields), RF_OK);
    EXPECT_EQ(count_entries(&p, RF_DATA_INDEX), 1);
    EXPECT_EQ(count_entries(&p, RF_LOCK_INDEX), 0);
}

TEST_F(SharedLocks, TheNextHolderOfADeadOwnersSlotRemovesItsLockEntries) {
    ASSERT_EQ(rf_close(&p), RF_OK);
    kill_owner();
    ASSERT_EQ(open_shared(&p), RF_OK);
    EXPECT_EQ(p.lock_slot, 0);
    EXPECT_EQ(count_entries(&p, RF_LOCK_INDEX), 2);  // left behind by the owner of slot 1
    ASSERT_EQ(open_shared(&q), RF_OK);
    EXPECT_EQ(q.lock_slot, 1);
    EXPECT_EQ(count_entries(&q, RF_LOCK_INDEX), 0);
}

TEST_F(Shared, OwnLocksAreHeldUntilReleasedAndGoneAfterClose) {
    ASSERT_EQ(open_shared(&p), RF_OK);
    ASSERT_EQ(open_shared(&q), RF_OK);
    ASSERT_EQ(add(&p, "beta"), RF_OK);
    ASSERT_EQ(add(&p, "alpha"), RF_OK);
    ASSERT_EQ(rf_lock_record(&p), RF_OK);
    EXPECT_EQ(p.locked_record, p.current_record);
    // The owner itself updates its locked record; the other handle is refused.
    EXPECT_EQ(rf_update(&p, rec.set("alpha", "a2")), RF_OK);
    ASSERT_EQ(rf_find(&q, 1, "alpha", 'S', RF_FIND_EQUAL), RF_OK);
    EXPECT_EQ(rf_update(&q, rec.set("alpha", "q")), RF_RECORD_LOCKED);
    EXPECT_EQ(count_entries(&q, RF_LOCK_INDEX), 1);

    // Moving on to another record gives the lock up at the next read.
    ASSERT_EQ(rf_find(&p, 1, "beta", 'S', RF_FIND_EQUAL), RF_OK);
    EXPECT_EQ(count_entries(&q, RF_LOCK_INDEX), 1);
    EXPECT_EQ(title_of(&p), "beta");
    EXPECT_EQ(p.locked_record, -1);
    EXPECT_EQ(count_entries(&q, RF_LOCK_INDEX), 0);

    ASSERT_EQ(rf_find(&p, 1, "alpha", 'S', RF_FIND_EQUAL), RF_OK);
    ASSERT_EQ(rf_lock_record(&p), RF_OK);
    ASSERT_EQ(rf_close(&p), RF_OK);
    EXPECT_EQ(count_entries(&q, RF_LOCK_INDEX), 0);
    ASSERT_EQ(rf_find(&q, 1, "alpha", 'S', RF_FIND_EQUAL), RF_OK);
    EXPECT_EQ(rf_update(&q, rec.set("alpha", "q")), RF_OK);
}

TEST_F(Shared, RemovingTheEntryUnderACursorNeedsItsKeyLock) {
    ASSERT_EQ(open_shared(&p), RF_OK);
    ASSERT_EQ(add(&p, "alpha"), RF_OK);
    ASSERT_EQ(rf_find(&p, 1, "alpha", 'S', RF_FIND_EQUAL), RF_OK);
    p.op_index = 1;
    EXPECT_EQ(ix_remove_current(&p), RF_RECORD_LOCKED);
    EXPECT_EQ(rf_find(&p, 1, "alpha", 'S', RF_FIND_EQUAL), RF_OK);
    ASSERT_EQ(key_lock(&p, 1), RF_OK);
    EXPECT_EQ(count_entries(&p, RF_LOCK_INDEX), 1);  // stepping index 17 leaves cursor 1 alone
    p.op_index = 1;
    EXPECT_EQ(ix_remove_current(&p), RF_OK);
    EXPECT_EQ(p.lock_state[1], 'U');
    EXPECT_EQ(rf_find(&p, 1, "alpha", 'S', RF_FIND_EQUAL), RF_NOT_FOUND);
    EXPECT_EQ(count_entries(&p, RF_LOCK_INDEX), 0);
}

// q's cursor stays meaningful while p changes the tree around it.
TEST_F(Shared, StepsFollowTheSavedKeyWhileAnotherHandleChangesTheTree) {
    ASSERT_EQ(open_shared(&p), RF_OK);
    ASSERT_EQ(open_shared(&q), RF_OK);
    for (const char* t : {"b", "d", "f"}) ASSERT_EQ(add(&p, t), RF_OK);
    ASSERT_EQ(rf_find(&q, 1, "b", 'S', RF_FIND_EQUAL), RF_OK);

    ASSERT_EQ(add(&p, "c"), RF_OK);
    ASSERT_EQ(rf_find(&p, 1, "d", 'S', RF_FIND_EQUAL), RF_OK);
    ASSERT_EQ(rf_delete(&p, rec.fields), RF_OK);
    ASSERT_EQ(rf_step(&q, 1, RF_NEXT), RF_OK);
    EXPECT_EQ(title_of(&q), "c");
    ASSERT_EQ(rf_step(&q, 1, RF_NEXT), RF_OK);
    EXPECT_EQ(title_of(&q), "f");
    EXPECT_EQ(rf_step(&q, 1, RF_NEXT), RF_NOT_FOUND);
    // Past the end, a next goes on from where it searched.
    ASSERT_EQ(add(&p, "g"), RF_OK);
    ASSERT_EQ(rf_step(&q, 1, RF_NEXT), RF_OK);
    EXPECT_EQ(title_of(&q), "g");

    ASSERT_EQ(rf_step(&q, 1, RF_PREV), RF_OK);
    EXPECT_EQ(title_of(&q), "f");
    ASSERT_EQ(rf_find(&p, 1, "f", 'S', RF_FIND_EQUAL), RF_OK);
    ASSERT_EQ(rf_delete(&p, rec.fields), RF_OK);
    // A previous from an entry that is gone reaches the one before it.
    ASSERT_EQ(rf_step(&q, 1, RF_PREV), RF_OK);
    EXPECT_EQ(title_of(&q), "c");

    // Duplicate keys: next goes from record to record of one key text.
    ASSERT_EQ(add(&p, "c"), RF_OK);
    ASSERT_EQ(rf_find(&q, 1, "c", 'S', RF_FIND_EQUAL), RF_OK);
    const int32_t first = q.current_record;
    ASSERT_EQ(rf_step(&q, 1, RF_NEXT), RF_OK);
    EXPECT_EQ(title_of(&q), "c");
    EXPECT_GT(q.current_record, first);
    ASSERT_EQ(rf_step(&q, 1, RF_NEXT), RF_OK);
    EXPECT_EQ(title_of(&q), "g");
}

TEST_F(Shared, NextFromTheLastRecordNumberGoesOnToTheNextKeyText) {
    std::vector<uint8_t> bytes = file_bytes(name);
    for (int b = 0; b < 4; ++b) bytes[HDR_NEXT_RECORD + b] = b == 3 ? 0x7F : 0xFF;  // INT32_MAX
    write_bytes(name, bytes);
    ASSERT_EQ(open_shared(&p), RF_OK);
    ASSERT_EQ(add(&p, "a"), RF_OK);
    ASSERT_EQ(p.current_record, INT32_MAX);
    ASSERT_EQ(add(&p, "b"), RF_OK);
    ASSERT_EQ(rf_find(&p, 1, "a", 'S', RF_FIND_EQUAL), RF_OK);
    ASSERT_EQ(rf_step(&p, 1, RF_NEXT), RF_OK);
    EXPECT_EQ(title_of(&p), "b");
    EXPECT_EQ(rf_step(&p, 1, RF_NEXT), RF_NOT_FOUND);
}

// Handles opened only to read hold the file lock together, and a writer waits until the last of
// them lets go; a reader takes no slot and writes nothing, not even a commit mark left behind.
TEST_F(Shared, ReadersShareTheFileLockAndKeepWritersOut) {
    ASSERT_EQ(open_shared(&q), RF_OK);
    ASSERT_EQ(add(&q, "one"), RF_OK);
    ASSERT_EQ(rf_close(&q), RF_OK);
    std::vector<uint8_t> bytes = file_bytes(name);
    bytes[HDR_LOCK_WORD] = HDR_COMMIT_MARK & 0xFF;
    bytes[HDR_LOCK_WORD + 1] = HDR_COMMIT_MARK >> 8;
    write_bytes(name, bytes);

    ASSERT_EQ(rf_open_shared_readonly(&p, name.c_str(), work, sizeof work), RF_OK);
    EXPECT_EQ(p.access_mode, 'S');
    EXPECT_EQ(p.lock_slot, -1);
    EXPECT_EQ(rf_add(&p, rec.set("refused")), RF_BAD_ARGUMENT);
    ASSERT_EQ(op_begin_read(&p), RF_OK);
    EXPECT_EQ(p.file_lock, 'L');

    Channel reader_done, writer_done;
    const std::string file_name = name;
    const pid_t reader = spawn([&] {
        RecordFile f{};
        if (rf_open_shared_readonly(&f, file_name.c_str(), work, sizeof work) != RF_OK) return 1;
        reader_done.send(static_cast<char>(count_entries(&f, RF_DATA_INDEX)));
        return rf_close(&f) == RF_OK ? 0 : 2;
    });
    char count = 0;
    EXPECT_TRUE(reader_done.receive(5000, &count)) << "a second reader waited for the first";
    EXPECT_EQ(count, 1);
    EXPECT_EQ(finish(reader), 0);
    EXPECT_EQ(file_bytes(name), bytes);

    const pid_t writer = spawn([&] {
        RecordFile f{};
        ItemFields r;
        if (rf_open_shared(&f, file_name.c_str(), work, sizeof work) != RF_OK) return 1;
        if (rf_add(&f, r.set("two")) != RF_OK) return 2;
        writer_done.send();
        return rf_close(&f) == RF_OK ? 0 : 3;
    });
    EXPECT_FALSE(writer_done.receive(300)) << "a writer got in while a reader held the lock";
    op_end_read(&p);
    EXPECT_TRUE(writer_done.receive());
    EXPECT_EQ(finish(writer), 0);
    EXPECT_EQ(count_entries(&p, RF_DATA_INDEX), 2);
    ASSERT_EQ(rf_close(&p), RF_OK);
}

TEST_F(Shared, ALeftoverCommitMarkIsClearedAtOpen) {
    std::vector<uint8_t> bytes = file_bytes(name);
    bytes[HDR_LOCK_WORD] = HDR_COMMIT_MARK & 0xFF;
    bytes[HDR_LOCK_WORD + 1] = HDR_COMMIT_MARK >> 8;
    write_bytes(name, bytes);
    ASSERT_EQ(open_shared(&p), RF_OK);
    bytes = file_bytes(name);
    EXPECT_EQ(bytes[HDR_LOCK_WORD], 0);
    EXPECT_EQ(bytes[HDR_LOCK_WORD + 1], 0);
}

constexpr int STRESS_PROCESSES = 8;
constexpr int STRESS_ADDS = 300;

std::string stress_title(int process, int k) { return "p" + std::to_string(process) + "-" + std::to_string(k); }

TEST_F(Shared, EightProcessesAddingAtOnceLoseNothing) {
    const std::string file_name = name;
    std::vector<pid_t> children;
    for (int c = 0; c < STRESS_PROCESSES; ++c) {
        children.push_back(spawn([&, c] {
            RecordFile f{};
            ItemFields r;
            if (rf_open_shared(&f, file_name.c_str(), work, sizeof work) != RF_OK) return 1;
            for (int k = 0; k < STRESS_ADDS; ++k) {
                const std::string title = stress_title(c, k);
                const std::string author = "a" + std::to_string(k % 7);
                if (rf_add(&f, r.set(title.c_str(), author.c_str())) != RF_OK) return 2;
                // Read back one of our own and, now and then, walk a little of what the others wrote.
                const std::string earlier = stress_title(c, k / 2);
                if (rf_find(&f, 1, earlier.c_str(), 'S', RF_FIND_EQUAL) != RF_OK) return 3;
                if (rf_read(&f, r.set("")) != RF_OK || earlier != r.item.title) return 4;
                if (k % 20 == 0) {
                    if (rf_step(&f, 2, RF_FIRST) != RF_OK) return 5;
                    for (int s = 0; s < 5; ++s) rf_step(&f, 2, RF_NEXT);
                }
            }
            return rf_close(&f) == RF_OK ? 0 : 6;
        }));
    }
    for (pid_t child : children) EXPECT_EQ(finish(child), 0);

    ASSERT_EQ(rf_open(&p, name.c_str(), work, sizeof work), RF_OK);
    EXPECT_EQ(count_entries(&p, RF_DATA_INDEX), STRESS_PROCESSES * STRESS_ADDS);
    EXPECT_EQ(count_entries(&p, 1), STRESS_PROCESSES * STRESS_ADDS);
    EXPECT_EQ(count_entries(&p, 2), STRESS_PROCESSES * STRESS_ADDS);
    int missing = 0;
    for (int c = 0; c < STRESS_PROCESSES; ++c)
        for (int k = 0; k < STRESS_ADDS; ++k)
            if (rf_find(&p, 1, stress_title(c, k).c_str(), 'S', RF_FIND_EQUAL) != RF_OK) ++missing;
    EXPECT_EQ(missing, 0);
    TreeCheck check{};
    EXPECT_EQ(ix_check(&p, dos_file_size(p.file_handle), &check), RF_OK) << check.problem;
    EXPECT_EQ(check.records, STRESS_PROCESSES * STRESS_ADDS);
}

}  // namespace
