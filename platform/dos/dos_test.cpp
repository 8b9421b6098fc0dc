/*
 * Runs the dos_* file calls against real files in the working directory and checks both what they
 * return and what is left on disk. A test usually puts a file down with make_file, works on it
 * through one or more handles, and reads the result back with contents(), which uses stdio and so
 * does not depend on the calls under test. Failures are provoked by a DosFaultPlan, which names a
 * kind of call and which one of them to hit. A plan stays in force until it is replaced or
 * cleared, and counting starts again with each new plan, so the order of plans and calls matters.
 * The fixture clears the plan before and after each test.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <utility>

#include "platform/dos/dos.h"

namespace {

// Gives each test a file named after itself, such as "Dos.DirectorySyncIsACommit.bin", so that
// tests do not meet in one file. Only `name` is removed at the end; a test that makes further
// files removes them itself.
class Dos : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        name = std::string(info->test_suite_name()) + "." + info->name() + ".bin";
        // A run that broke off may have left the file behind.
        std::remove(name.c_str());
        dos_fault_clear();
    }
    void TearDown() override {
        dos_fault_clear();
        std::remove(name.c_str());
    }
    // A file holding `text`, closed again.
    void make_file(const char* text) {
        // A failed ASSERT here ends only make_file, not the test that called it. The text must be
        // shorter than 64 KiB, because its length is cast to 16 bits.
        const int16_t h = dos_create(name.c_str());
        ASSERT_GE(h, 0);
        ASSERT_EQ(dos_write(h, text, static_cast<uint16_t>(std::strlen(text))), static_cast<int32_t>(std::strlen(text)));
        ASSERT_EQ(dos_close(h), 0);
    }
    std::string contents() {
        std::string s;
        FILE* f = std::fopen(name.c_str(), "rb");
        // Tells a file that cannot be opened from an empty one, which gives "".
        if (f == nullptr) return "<missing>";
        int c;
        while ((c = std::fgetc(f)) != EOF) s.push_back(static_cast<char>(c));
        std::fclose(f);
        return s;
    }
    std::string name;
};

TEST_F(Dos, SharingModesExcludeAsOnDos) {
    make_file("abc");
    const int16_t first = dos_open(name.c_str(), DOS_SHARE_EXCLUSIVE);
    ASSERT_GE(first, 0);
    // Both opens come from one process and still exclude each other: the guard goes with the open,
    // not with the process.
    EXPECT_EQ(dos_open(name.c_str(), DOS_SHARE_EXCLUSIVE), DOS_FAIL);
    EXPECT_EQ(dos_open(name.c_str(), DOS_SHARE_DENY_NONE), DOS_FAIL);
    EXPECT_EQ(dos_create(name.c_str()), DOS_FAIL);
    EXPECT_EQ(contents(), "abc");  // a refused create truncates nothing
    ASSERT_EQ(dos_close(first), 0);

    const int16_t a = dos_open(name.c_str(), DOS_SHARE_DENY_NONE);
    const int16_t b = dos_open(name.c_str(), DOS_SHARE_DENY_NONE);
    EXPECT_GE(a, 0);
    EXPECT_GE(b, 0);
    EXPECT_EQ(dos_open(name.c_str(), DOS_SHARE_EXCLUSIVE), DOS_FAIL);
    dos_close(a);
    dos_close(b);
    // Succeeds only because both shared handles are closed; either one would keep an exclusive
    // opener out.
    const int16_t again = dos_open(name.c_str(), DOS_SHARE_EXCLUSIVE);
    EXPECT_GE(again, 0);
    dos_close(again);
}

TEST_F(Dos, CreateNewRefusesAnyExistingName) {
    make_file("keep");
    EXPECT_EQ(dos_create_new(name.c_str()), DOS_FILE_EXISTS);
    EXPECT_EQ(contents(), "keep");
    EXPECT_EQ(dos_create_new("."), DOS_FILE_EXISTS);  // a directory too
    // A missing folder gives the general failure, so that DOS_FILE_EXISTS keeps meaning that the
    // name is taken.
    EXPECT_EQ(dos_create_new("no-such-dir/x.db"), DOS_FAIL);
    EXPECT_EQ(dos_open(".", DOS_SHARE_EXCLUSIVE), DOS_FAIL);

    const int16_t h = dos_create(name.c_str());  // the truncating create
    ASSERT_GE(h, 0);
    EXPECT_EQ(dos_file_size(h), 0);
    dos_close(h);
    EXPECT_EQ(dos_delete(name.c_str()), 0);
    EXPECT_EQ(dos_delete(name.c_str()), DOS_FAIL);
}

// A second name is given only where nothing stands; the file behind both names is one file.
TEST_F(Dos, LinkNewNeverReplacesAName) {
    make_file("new");
    std::string other = name + ".other";
    // TearDown does not know this second name, so it is cleared here and again at the end.
    std::remove(other.c_str());
    ASSERT_EQ(dos_link_new(name.c_str(), other.c_str()), 0);
    EXPECT_EQ(dos_link_new(name.c_str(), other.c_str()), DOS_FILE_EXISTS);
    ASSERT_EQ(dos_delete(name.c_str()), 0);
    // contents() reads whatever `name` holds, so the two names are swapped for the check and then
    // swapped back.
    std::swap(name, other);
    EXPECT_EQ(contents(), "new");  // the bytes stay under the second name
    std::swap(name, other);
    // Puts a different file under the name just freed, so that the refused link below has
    // something it could have destroyed.
    make_file("keep");
    EXPECT_EQ(dos_link_new(other.c_str(), name.c_str()), DOS_FILE_EXISTS);
    EXPECT_EQ(contents(), "keep");
    EXPECT_EQ(dos_link_new("no-such.bin", other.c_str()), DOS_FAIL);

    DosFaultPlan plan;
    plan.call = DOS_CALL_CREATE;
    plan.nth = 1;
    plan.kind = DOS_FAULT_SHORT;  // a file system without second names
    dos_fault_plan(plan);
    // A link counts as a create for the fault plan. It has no half-done form, so the short fault
    // stands for a missing feature here.
    EXPECT_EQ(dos_link_new(other.c_str(), (name + ".third").c_str()), DOS_NOT_SUPPORTED);
    EXPECT_FALSE(dos_exists((name + ".third").c_str()));
    std::remove(other.c_str());
}

// A rename that never replaces: the name moves only where nothing stands.
TEST_F(Dos, RenameNewNeverReplacesAName) {
    make_file("moved");
    const std::string other = name + ".other";
    std::remove(other.c_str());
    ASSERT_EQ(dos_rename_new(name.c_str(), other.c_str()), 0);
    EXPECT_FALSE(dos_exists(name.c_str()));
    // Both names are now taken; the refused rename must leave both files in place.
    make_file("keep");
    EXPECT_EQ(dos_rename_new(other.c_str(), name.c_str()), DOS_FILE_EXISTS);
    EXPECT_EQ(contents(), "keep");
    EXPECT_TRUE(dos_exists(other.c_str()));
    EXPECT_EQ(dos_rename_new("no-such.bin", (name + ".third").c_str()), DOS_FAIL);
    std::remove(other.c_str());
}

TEST_F(Dos, SeekReadWriteReportCountsAndPositions) {
    make_file("0123456789");
    const int16_t h = dos_open(name.c_str(), DOS_SHARE_EXCLUSIVE);
    ASSERT_GE(h, 0);
    char buf[16] = {};
    EXPECT_EQ(dos_seek(h, 4, DOS_SEEK_SET), 4);
    // Ten bytes less the position 4 leaves 6. The buffer began as zeros, so the text read is
    // already terminated for the comparison.
    EXPECT_EQ(dos_read(h, buf, 16), 6);  // past the end: what there is
    EXPECT_STREQ(buf, "456789");
    EXPECT_EQ(dos_read(h, buf, 16), 0);
    // 10 - 2 = 8. The three bytes written there cover 8 to 10, so the file grows to 11.
    EXPECT_EQ(dos_seek(h, -2, DOS_SEEK_END), 8);
    EXPECT_EQ(dos_write(h, "xyz", 3), 3);
    EXPECT_EQ(dos_seek(h, -1, DOS_SEEK_SET), -1);
    EXPECT_EQ(dos_file_size(h), 11);
    EXPECT_EQ(dos_sync_data(h), 0);
    EXPECT_EQ(dos_sync_all(h), 0);
    const int16_t d = dos_dup(h);
    ASSERT_GE(d, 0);
    EXPECT_NE(d, h);
    EXPECT_EQ(dos_close(d), 0);
    EXPECT_EQ(dos_close(h), 0);
    EXPECT_EQ(contents(), "01234567xyz");
    EXPECT_EQ(dos_read(h, buf, 1), -1);  // a closed handle
}

// Positional transfers leave the file position alone, and the fault seam treats them as the
// reads and writes they are (a full disk included).
TEST_F(Dos, PositionalTransfersKeepThePositionAndMeetTheFaultSeam) {
    make_file("0123456789");
    const int16_t h = dos_open(name.c_str(), DOS_SHARE_EXCLUSIVE);
    ASSERT_GE(h, 0);
    char buf[16] = {};
    EXPECT_EQ(dos_seek(h, 2, DOS_SEEK_SET), 2);
    EXPECT_EQ(dos_read_at(h, 6, buf, 16), 4);  // past the end: what there is
    EXPECT_STREQ(buf, "6789");
    // The file ends at 10, so bytes 10 and 11 become the gap and the size becomes 14.
    EXPECT_EQ(dos_write_at(h, 12, "ab", 2), 2);  // past the end: a gap of zeros
    EXPECT_EQ(dos_read_at(h, -1, buf, 1), -1);
    EXPECT_EQ(dos_write_at(h, -1, "x", 1), -1);
    EXPECT_EQ(dos_read(h, buf, 2), 2);  // the position is still 2
    EXPECT_EQ(std::string(buf, 2), "23");

    DosFaultPlan plan;
    plan.call = DOS_CALL_READ;
    plan.nth = 1;
    plan.kind = DOS_FAULT_SHORT;
    dos_fault_plan(plan);
    // A short fault gives half of what was asked: 4 of 8.
    EXPECT_EQ(dos_read_at(h, 0, buf, 8), 4);
    plan.call = DOS_CALL_WRITE;
    plan.kind = DOS_FAULT_FAIL;
    dos_fault_plan(plan);
    EXPECT_EQ(dos_write_at(h, 0, "zz", 2), -1);
    plan = DosFaultPlan{};
    plan.disk_space = 1;
    dos_fault_plan(plan);
    // Room for one byte is left, so only the first "y" is stored, over the "0" at the start.
    EXPECT_EQ(dos_write_at(h, 0, "yy", 2), 1);
    // Only the write since the last plan is counted, not the refused one before it. The seek count
    // of 0 shows that a positional write does not seek.
    EXPECT_EQ(dos_call_count(DOS_CALL_WRITE), 1);
    EXPECT_EQ(dos_call_count(DOS_CALL_SEEK), 0);
    dos_fault_clear();
    dos_close(h);
    // The length is given because the string would otherwise end at its first zero byte.
    EXPECT_EQ(contents(), std::string("y123456789\0\0ab", 14));
}

TEST_F(Dos, ByteLocksExcludeOtherOpens) {
    make_file("locks");
    const int16_t a = dos_open(name.c_str(), DOS_SHARE_DENY_NONE);
    const int16_t b = dos_open(name.c_str(), DOS_SHARE_DENY_NONE);
    ASSERT_GE(a, 0);
    ASSERT_GE(b, 0);
    EXPECT_EQ(dos_lock(a, 1, 1), 0);
    EXPECT_EQ(dos_lock(b, 1, 1), DOS_LOCK_VIOLATION);
    // Byte 512 lies far past the end of this five-byte file; a lock needs no byte to be there.
    EXPECT_EQ(dos_lock(b, 512, 1), 0);  // another byte is free
    EXPECT_EQ(dos_lock(a, 512, 1), DOS_LOCK_VIOLATION);
    EXPECT_EQ(dos_unlock(a, 1, 1), 0);
    EXPECT_EQ(dos_lock(b, 1, 1), 0);
    dos_close(b);  // closing drops its locks
    // `b` held this byte until its close, and nothing unlocked it explicitly.
    EXPECT_EQ(dos_lock(a, 512, 1), 0);
    EXPECT_EQ(dos_lock(-1, 1, 1), DOS_FAIL);
    dos_close(a);
    EXPECT_EQ(contents(), "locks");  // locks never change the bytes
}

TEST_F(Dos, WaitingLockIsGrantedWhenTheHolderLetsGoAndEndsAtItsTime) {
    using clock = std::chrono::steady_clock;
    make_file("locks");
    const int16_t a = dos_open(name.c_str(), DOS_SHARE_DENY_NONE);
    const int16_t b = dos_open(name.c_str(), DOS_SHARE_DENY_NONE);
    ASSERT_GE(a, 0);
    ASSERT_GE(b, 0);
    EXPECT_EQ(dos_lock_wait(b, 1, 1, 0), 0);  // free: granted at once
    EXPECT_EQ(dos_unlock(b, 1, 1), 0);
    ASSERT_EQ(dos_lock(a, 1, 1), 0);

    auto start = clock::now();
    EXPECT_EQ(dos_lock_wait(b, 1, 1, 60), DOS_LOCK_VIOLATION);  // still held when the time runs out
    auto waited = clock::now() - start;
    // The lower bound allows a few milliseconds of timer slack below 60; the upper one is wide,
    // for a busy machine.
    EXPECT_GE(waited, std::chrono::milliseconds(55));
    EXPECT_LT(waited, std::chrono::milliseconds(900));

    // Lets go through the same handle from another thread, while this one is blocked in the wait.
    std::thread holder([a] {
        std::this_thread::sleep_for(std::chrono::milliseconds(40));
        dos_unlock(a, 1, 1);
    });
    start = clock::now();
    // The limit of 10000 ms is far above the 900 allowed below, so passing shows that the release
    // ended the wait and not the clock.
    EXPECT_EQ(dos_lock_wait(b, 1, 1, 10000), 0);  // granted as soon as the holder lets go
    waited = clock::now() - start;
    holder.join();
    EXPECT_LT(waited, std::chrono::milliseconds(900));
    EXPECT_EQ(dos_lock(a, 1, 1), DOS_LOCK_VIOLATION);
    EXPECT_EQ(dos_lock_wait(-1, 1, 1, 10), DOS_FAIL);

    DosFaultPlan plan;
    plan.call = DOS_CALL_LOCK;
    plan.nth = 1;
    plan.kind = DOS_FAULT_FAIL;
    dos_fault_plan(plan);
    // Nobody holds byte 700, so the failure can only come from the plan, and it is told apart from
    // a lock held elsewhere.
    EXPECT_EQ(dos_lock_wait(a, 700, 1, 10), DOS_FAIL);  // the fault seam counts it as a lock
    dos_fault_clear();
    dos_close(a);
    dos_close(b);
}

TEST_F(Dos, FaultPlanHitsTheNthCallOfItsKind) {
    make_file("0123456789");
    const int16_t h = dos_open(name.c_str(), DOS_SHARE_EXCLUSIVE);
    ASSERT_GE(h, 0);
    char buf[16] = {};

    DosFaultPlan plan;
    plan.call = DOS_CALL_READ;
    // `kind` is left at its default, which makes the call fail outright.
    plan.nth = 2;
    dos_fault_plan(plan);
    EXPECT_EQ(dos_read(h, buf, 2), 2);
    EXPECT_EQ(dos_read(h, buf, 2), -1);
    EXPECT_EQ(dos_read(h, buf, 2), 2);  // only the second
    // The failed read is counted as well.
    EXPECT_EQ(dos_call_count(DOS_CALL_READ), 3);

    plan.kind = DOS_FAULT_SHORT;
    plan.nth = 1;
    dos_fault_plan(plan);
    dos_seek(h, 0, DOS_SEEK_SET);
    EXPECT_EQ(dos_read(h, buf, 8), 4);

    plan.call = DOS_CALL_SEEK;
    dos_fault_plan(plan);
    // The plan still has the short kind, which for a seek means a wrong position: 3 is reported as
    // 4.
    EXPECT_EQ(dos_seek(h, 3, DOS_SEEK_SET), 4);  // reported one past

    plan.call = DOS_CALL_WRITE;
    plan.kind = DOS_FAULT_FAIL;
    // `nth` is still 1, so the first write and those after it fail until the next plan.
    plan.and_later = true;
    dos_fault_plan(plan);
    EXPECT_EQ(dos_write(h, "ab", 2), -1);
    EXPECT_EQ(dos_write(h, "ab", 2), -1);

    // Starts from a fresh plan, so that `and_later` does not carry over to the syncs.
    plan = DosFaultPlan{};
    plan.call = DOS_CALL_SYNC_DATA;
    plan.nth = 1;
    dos_fault_plan(plan);
    EXPECT_EQ(dos_sync_data(h), DOS_FAIL);
    // The two kinds of sync are counted apart: a plan for one leaves the other working, here and
    // the other way round below.
    EXPECT_EQ(dos_sync_all(h), 0);
    plan.call = DOS_CALL_SYNC_ALL;
    dos_fault_plan(plan);
    EXPECT_EQ(dos_sync_all(h), DOS_FAIL);
    EXPECT_EQ(dos_sync_data(h), 0);

    dos_fault_clear();
    dos_close(h);
    EXPECT_EQ(contents(), "0123456789");
}

TEST_F(Dos, DiskFillsUpAfterPlannedBytes) {
    const int16_t h = dos_create(name.c_str());
    ASSERT_GE(h, 0);
    DosFaultPlan plan;
    plan.disk_space = 5;
    dos_fault_plan(plan);
    EXPECT_EQ(dos_write(h, "abc", 3), 3);
    EXPECT_FALSE(dos_disk_full());
    // Three of the five bytes are used, so two of these four fit. A full disk shows as a short
    // count, then 0, not as -1.
    EXPECT_EQ(dos_write(h, "defg", 4), 2);
    EXPECT_TRUE(dos_disk_full());  // told apart from other failures
    EXPECT_EQ(dos_write(h, "h", 1), 0);
    EXPECT_TRUE(dos_disk_full());
    dos_fault_clear();
    EXPECT_EQ(dos_write(h, "!", 1), 1);
    // The answer follows the latest write, so one that succeeds resets it.
    EXPECT_FALSE(dos_disk_full());
    dos_close(h);
    // "!" follows directly after "abcde": the position moved only by the bytes really stored.
    EXPECT_EQ(contents(), "abcde!");
}

// A read-only open reads and coexists with shared openers, keeps exclusive ones out, and cannot
// write; an unguarded open takes no guard at all.
TEST_F(Dos, ReadOnlyAndUnguardedOpens) {
    make_file("abc");
    const int16_t r = dos_open(name.c_str(), DOS_SHARE_READ_ONLY);
    ASSERT_GE(r, 0);
    char buf[3];
    EXPECT_EQ(dos_read_at(r, 0, buf, 3), 3);
    EXPECT_EQ(dos_write_at(r, 0, "x", 1), -1);
    EXPECT_EQ(dos_open(name.c_str(), DOS_SHARE_EXCLUSIVE), DOS_FAIL);
    const int16_t s = dos_open(name.c_str(), DOS_SHARE_DENY_NONE);
    EXPECT_GE(s, 0);
    dos_close(s);
    dos_close(r);
    // Needs both `r` and `s` closed first, as either guard would refuse it.
    const int16_t e = dos_open(name.c_str(), DOS_SHARE_EXCLUSIVE);
    ASSERT_GE(e, 0);
    // Succeeds beside an exclusive handle, which refuses the other sharing modes.
    const int16_t u = dos_open(name.c_str(), DOS_SHARE_UNGUARDED);
    EXPECT_GE(u, 0);
    dos_close(u);
    dos_close(e);
    EXPECT_EQ(contents(), "abc");
}

TEST_F(Dos, DirectorySyncIsACommit) {
    make_file("abc");
    // Takes the name of a file and syncs the directory that holds it; the file itself need not be
    // opened by the caller.
    EXPECT_EQ(dos_sync_directory(name.c_str()), 0);
    // Planned faults and counts treat a directory sync as a full sync; make_file adds none of its
    // own.
    EXPECT_EQ(dos_call_count(DOS_CALL_SYNC_ALL), 1);
    EXPECT_EQ(dos_sync_directory("no-such-directory/file"), DOS_FAIL);
    DosFaultPlan plan;
    plan.call = DOS_CALL_SYNC_ALL;
    plan.nth = 1;
    dos_fault_plan(plan);
    EXPECT_EQ(dos_sync_directory(name.c_str()), DOS_FAIL);
}

TEST_F(Dos, FailedCloseStillReleasesTheHandle) {
    make_file("x");
    const int16_t h = dos_open(name.c_str(), DOS_SHARE_EXCLUSIVE);
    ASSERT_GE(h, 0);
    DosFaultPlan plan;
    plan.call = DOS_CALL_CLOSE;
    plan.nth = 1;
    dos_fault_plan(plan);
    // The error is reported, yet the handle is gone, so a caller must not close it a second time.
    EXPECT_EQ(dos_close(h), DOS_FAIL);
    dos_fault_clear();
    const int16_t again = dos_open(name.c_str(), DOS_SHARE_EXCLUSIVE);  // its guard went with it
    EXPECT_GE(again, 0);
    dos_close(again);

    plan.call = DOS_CALL_OPEN;
    dos_fault_plan(plan);
    // No handle is open on the file now, so the refusal comes from the plan and not from a guard.
    EXPECT_EQ(dos_open(name.c_str(), DOS_SHARE_EXCLUSIVE), DOS_FAIL);
    plan.call = DOS_CALL_CREATE;
    dos_fault_plan(plan);
    EXPECT_EQ(dos_create_new("other.bin"), DOS_FAIL);
    FILE* made = std::fopen("other.bin", "rb");
    EXPECT_EQ(made, nullptr);  // a failed create makes nothing
    if (made != nullptr) std::fclose(made);
}

}  // namespace
