// A handle opened only to read, without asking for shared access, beside processes that hold the
// file in shared access: it reads as one of them (whole changes only, never a live writer's
// journal taken for a crash's), and on a quiet file it stays an exclusive reader without locks.
#include <gtest/gtest.h>

#include <string>

#include "engine/blk.h"
#include "engine/ix.h"
#include "engine/ix_check.h"
#include "engine/op.h"
#include "engine/shared_test_support.h"
#include "engine/test_support.h"

using namespace test_support;
using namespace shared_test;

namespace {

class PlainReadBesideShared : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        create();
        ASSERT_EQ(rf_close(&file), RF_OK);
    }
    void TearDown() override {
        rf_close(&writer);
        rf_close(&reader);
        EngineTest::TearDown();
    }
    int16_t open_plain(RecordFile* h) { return rf_open_readonly(h, name.c_str(), work, sizeof work); }
    void add_books(RecordFile* h, int from, int count) {
        for (int i = from; i < from + count; ++i)
            ASSERT_EQ(rf_add(h, rec.set(("book " + std::to_string(i)).c_str())), RF_OK);
    }
    // 0 when the whole tree of every index checks, else 1.
    static int tree_checks(RecordFile* h) {
        TreeCheck check{};
        if (op_begin_read(h) != RF_OK) return 1;
        const int16_t rc = ix_check(h, -1, &check);
        op_end_read(h);
        return rc == RF_OK ? 0 : 1;
    }

    RecordFile writer{}, reader{};
    ItemFields rec;
};

// The writer stays open with its committed changes in its journal, not yet checkpointed: the
// plain reader opens, counts them all and finds the tree whole, and writes nothing.
TEST_F(PlainReadBesideShared, ALiveWritersCommittedChangesAreReadNotRecovered) {
    ASSERT_EQ(rf_open_shared(&writer, name.c_str(), work, sizeof work), RF_OK);
    add_books(&writer, 0, 40);
    ASSERT_EQ(open_plain(&reader), RF_OK);
    EXPECT_EQ(reader.access_mode, 'S');
    EXPECT_EQ(reader.lock_slot, -1);
    EXPECT_EQ(count_entries(&reader, RF_DATA_INDEX), 40);
    EXPECT_EQ(tree_checks(&reader), 0);
    EXPECT_EQ(rf_add(&reader, rec.set("refused")), RF_BAD_ARGUMENT);

    // Later changes of the writer are seen at the reader's next operation.
    add_books(&writer, 40, 5);
    EXPECT_EQ(count_entries(&reader, RF_DATA_INDEX), 45);
    ASSERT_EQ(rf_close(&reader), RF_OK);
    EXPECT_EQ(rf_close(&writer), RF_OK);
}

// A writer stopped inside its change, with one block of it torn in place: the plain reader waits
// for the change to end and then sees it whole; on a file that stayed quiet the same open is an
// exclusive reader that takes no lock for its operations.
TEST_F(PlainReadBesideShared, AWriterHalfwayThroughItsChangeInPlaceIsNeverSeenHalfDone) {
    ASSERT_EQ(rf_open(&writer, name.c_str(), work, sizeof work), RF_OK);
    add_books(&writer, 0, 30);
    ASSERT_EQ(rf_close(&writer), RF_OK);

    dos_fault_clear();
    ASSERT_EQ(open_plain(&reader), RF_OK);
    EXPECT_EQ(reader.access_mode, 'E');
    EXPECT_EQ(count_entries(&reader, RF_DATA_INDEX), 30);
    EXPECT_EQ(dos_call_count(DOS_CALL_LOCK), 0);
    ASSERT_EQ(rf_close(&reader), RF_OK);

    Channel torn, go;
    const std::string file_name = name;
    const pid_t w = spawn([&] {
        RecordFile f{};
        ItemFields r;
        if (rf_open_shared(&f, file_name.c_str(), work, sizeof work) != RF_OK) return 1;
        if (op_begin_change(&f) != RF_OK) return 2;
        if (rf_add(&f, r.set("the change")) != RF_OK) return 3;
        // Halfway through the writes in place: the root block holds bytes of no tree.
        uint8_t root[BLOCK_SIZE];
        if (blk_read_direct(f.file_handle, f.root_block, root) != RF_OK) return 4;
        uint8_t zeros[BLOCK_SIZE] = {};
        if (blk_write_direct(f.file_handle, f.root_block, zeros) != RF_OK) return 5;
        torn.send();
        if (!go.receive()) return 6;
        if (blk_write_direct(f.file_handle, f.root_block, root) != RF_OK) return 7;
        if (op_end_change(&f) != RF_OK) return 8;
        return rf_close(&f) == RF_OK ? 0 : 9;
    });
    ASSERT_TRUE(torn.receive());
    Channel counted;
    const pid_t r = spawn([&] {
        RecordFile f{};
        const int16_t rc = rf_open_readonly(&f, file_name.c_str(), work, sizeof work);
        if (rc != RF_OK) {
            counted.send('!');
            return 1;
        }
        counted.send(static_cast<char>(count_entries(&f, RF_DATA_INDEX)));
        const int checked = tree_checks(&f);
        return rf_close(&f) == RF_OK ? checked : 2;
    });
    char count = 0;
    EXPECT_FALSE(counted.receive(300, &count)) << "read while the change was half done: " << int{count};
    go.send();
    if (count == 0) {
        EXPECT_TRUE(counted.receive(CHILD_TIMEOUT_MS, &count));
    }
    EXPECT_EQ(count, 31);
    EXPECT_EQ(finish(w), 0);
    EXPECT_EQ(finish(r), 0);
}

// A file that cannot be opened for writing (one this user may only read) cannot be joined in
// shared access, whose locks need such a handle: beside a live writer the plain open is refused as
// in use, never taken for a crash, and keeps nothing open.
TEST_F(PlainReadBesideShared, AFileThatCannotBeJoinedBesideAWriterIsInUse) {
    ASSERT_EQ(rf_open_shared(&writer, name.c_str(), work, sizeof work), RF_OK);
    add_books(&writer, 0, 10);
    fail_nth(DOS_CALL_OPEN, 2);  // the first open reads; the second, for reading and writing, fails
    EXPECT_EQ(open_plain(&reader), RF_OPEN_LOCK_FAILED);
    EXPECT_FALSE(rf_is_open(&reader));
    dos_fault_clear();
    ASSERT_EQ(rf_close(&writer), RF_OK);
    ASSERT_EQ(rf_open(&writer, name.c_str(), work, sizeof work), RF_OK);  // nothing of it stayed
}

}  // namespace
