// Creating, opening and closing catalogue files, and every failure of the three.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <cstdio>
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "engine/context.h"
#include "engine/file.h"
#include "engine/op.h"
#include "engine/test_support.h"

using namespace test_support;

namespace {

// The 4096 bytes of a freshly created file.
std::vector<uint8_t> fresh_file_bytes() {
    std::vector<uint8_t> b(4096, 0);
    const uint8_t header[28] = {'V', 0, 0, 'A', 0, 0, 'L', 0, 0, 'I', 1, 0, 'D', 1,
                                0,   'A', 1, 0, 0, 0, 'T', 3, 0, 'E', 1, 0, 0, 0};
    std::memcpy(b.data(), header, sizeof header);
    const uint8_t leaf[12] = {0, 0, 0, 0, 0xF4, 0x03, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF};  // free 1012, no siblings
    std::memcpy(b.data() + 1024, leaf, sizeof leaf);
    return b;
}

// A created file's bytes with its identity (8 random bytes at 116, engine/hdr.h) cleared, after
// checking that it has one.
std::vector<uint8_t> without_identity(std::vector<uint8_t> bytes) {
    if (bytes.size() < 124) return bytes;
    EXPECT_NE(std::vector<uint8_t>(bytes.begin() + 116, bytes.begin() + 124), std::vector<uint8_t>(8, 0));
    std::fill(bytes.begin() + 116, bytes.begin() + 124, 0);
    return bytes;
}

bool cache_holds_nothing() {
    for (int i = 0; i < cache_allocated(); ++i)
        if (cache_buffer(i)->owner != -1) return false;
    return true;
}

// True when nobody holds the file: an exclusive open succeeds.
bool file_is_closed(const std::string& name) {
    const int16_t h = dos_open(name.c_str(), DOS_SHARE_EXCLUSIVE);
    if (h < 0) return false;
    dos_close(h);
    return true;
}

// One planned fault and what the operation under it must report.
struct FaultCase {
    const char* what;
    DosCall call;
    int nth;
    DosFaultKind kind;
    int16_t expected;
    int16_t detail = 0;  // detail_status afterwards, where the table checks it
};

class FileTest : public EngineTest {
protected:
    std::string temp_name() {
        char temp[RF_FILE_NAME_SIZE];
        EXPECT_TRUE(create_temp_name(name.c_str(), temp, sizeof temp));
        return temp;
    }
};

// The catalogue is built under the temporary name and appears under its own only whole: the
// temporary file goes, also one an earlier process of the same number left. Where the file system
// gives no second names the temporary file is renamed instead; where it cannot rename without
// replacing either, the catalogue is built in place. The bytes are the same each way.
TEST_F(FileTest, CreateBuildsUnderATemporaryNameThenGivesTheName) {
    write_bytes(temp_name(), {'o', 'l', 'd'});
    create();
    EXPECT_FALSE(file_exists(temp_name()));
    ASSERT_EQ(rf_close(&file), RF_OK);
    EXPECT_EQ(without_identity(file_bytes(name)), fresh_file_bytes());
    ASSERT_EQ(dos_delete(name.c_str()), 0);

    struct Case {
        const char* what;
        int refused;  // name calls refused as not supported, from the second create call on
        int calls;    // create calls made
    };
    const Case cases[] = {
        {"no second names: renamed", 1, 3},          // temporary file, its second name, the rename
        {"nor a rename without replacing", 2, 4},    // ... and the file made in place
    };
    for (const Case& c : cases) {
        fail_nth(DOS_CALL_CREATE, 2, DOS_FAULT_SHORT, false, c.refused);
        create();
        EXPECT_EQ(dos_call_count(DOS_CALL_CREATE), c.calls) << c.what;
        dos_fault_clear();
        EXPECT_FALSE(file_exists(temp_name())) << c.what;
        ASSERT_EQ(rf_close(&file), RF_OK);
        EXPECT_EQ(without_identity(file_bytes(name)), fresh_file_bytes()) << c.what;
        ASSERT_EQ(dos_delete(name.c_str()), 0);
    }
}

// Temporary files that other processes' creates of the name left go at the next create, once they
// are old and held by nobody; one that is young or held may be in the making and stays, and so
// does any other name.
TEST_F(FileTest, CreateRemovesOnlyStaleTemporaryFilesOfItsName) {
    struct Left {
        std::string file;
        bool old, held, stays;
    };
    const std::string suffix = CREATE_TEMP_SUFFIX;
    const Left left[] = {
        {name + ".4000001" + suffix, true, false, false},
        {name + ".4000002" + suffix, false, false, true},
        {name + ".4000003" + suffix, true, true, true},
        {name + ".notes" + suffix, true, false, true},
        {"other" + name + ".4000004" + suffix, true, false, true},
    };
    int16_t held = -1;
    for (const Left& l : left) {
        write_bytes(l.file, {'x'});
        if (l.old) {
            const timespec times[2] = {{1000000000, 0}, {1000000000, 0}};
            ASSERT_EQ(utimensat(AT_FDCWD, l.file.c_str(), times, 0), 0);
        }
        if (l.held) held = dos_open(l.file.c_str(), DOS_SHARE_EXCLUSIVE);
    }
    ASSERT_GE(held, 0);
    create();
    for (const Left& l : left) {
        EXPECT_EQ(file_exists(l.file), l.stays) << l.file;
        std::remove(l.file.c_str());
    }
    dos_close(held);
}

TEST_F(FileTest, CreateWritesTheEmptyCatalogueAndOpensIt) {
    create();
    EXPECT_TRUE(rf_is_open(&file));
    EXPECT_EQ(file.state, 'O');
    EXPECT_EQ(file.access_mode, 'E');
    EXPECT_EQ(file.write_policy, 3);
    EXPECT_EQ(file.current_record, -1);
    EXPECT_EQ(file.locked_record, -1);
    EXPECT_EQ(file.work_buffer, work);
    EXPECT_EQ(file.work_buffer_size, 400);
    EXPECT_EQ(file.header_dirty, 0);
    EXPECT_EQ(file.root_block, 0);
    EXPECT_EQ(file.tree_height, 1);
    EXPECT_EQ(file.next_free_block, 1);
    EXPECT_EQ(file.next_record, 1);
    EXPECT_EQ(file.block_extent, 3);
    EXPECT_STREQ(file.file_name, name.c_str());
    for (int i = 1; i <= 21; ++i) {
        EXPECT_EQ(file.cursor_index[i], -1) << i;
        EXPECT_EQ(file.cursor_key[i], file.cursor_key_text[i]) << i;
        EXPECT_EQ(file.cursor_key_text[i][0], '\0') << i;
        EXPECT_EQ(file.lock_state[i], 'U') << i;
    }
    EXPECT_EQ(without_identity(file_bytes(name)), fresh_file_bytes());
    ASSERT_EQ(rf_close(&file), RF_OK);
    EXPECT_EQ(without_identity(file_bytes(name)), fresh_file_bytes());
    // Each catalogue made has an identity of its own.
    const auto first = file_bytes(name);
    ASSERT_EQ(dos_delete(name.c_str()), 0);
    create();
    ASSERT_EQ(rf_close(&file), RF_OK);
    const auto second = file_bytes(name);
    EXPECT_NE(std::vector<uint8_t>(first.begin() + 116, first.begin() + 124),
              std::vector<uint8_t>(second.begin() + 116, second.begin() + 124));
    EXPECT_TRUE(cache_holds_nothing());
}

TEST_F(FileTest, CreateNeverTouchesAnExistingFile) {
    write_bytes(name, {'k', 'e', 'e', 'p'});
    EXPECT_EQ(rf_create(&file, name.c_str(), work, sizeof work), RF_FILE_EXISTS);
    EXPECT_EQ(file.status, RF_FILE_EXISTS);
    EXPECT_FALSE(rf_is_open(&file));
    EXPECT_EQ(file_bytes(name), (std::vector<uint8_t>{'k', 'e', 'e', 'p'}));

    // Nor one that is open, nor a directory.
    std::remove(name.c_str());
    create();
    RecordFile other{};
    EXPECT_EQ(rf_create(&other, name.c_str(), work, sizeof work), RF_FILE_EXISTS);
    EXPECT_EQ(rf_create(&other, ".", work, sizeof work), RF_FILE_EXISTS);
    EXPECT_EQ(rf_close(&file), RF_OK);
    EXPECT_EQ(without_identity(file_bytes(name)), fresh_file_bytes());
}

TEST_F(FileTest, ExclusiveOpenRefusesASecondOpener) {
    create();
    RecordFile second{};
    EXPECT_EQ(rf_open(&second, name.c_str(), work, sizeof work), RF_NOT_FOUND);
    EXPECT_EQ(rf_close(&second), RF_NOT_OPEN);
    ASSERT_EQ(rf_close(&file), RF_OK);
    EXPECT_EQ(rf_open(&second, name.c_str(), work, sizeof work), RF_OK);
    EXPECT_EQ(rf_close(&second), RF_OK);
}

TEST_F(FileTest, NameThatDoesNotFitIsRefusedUntouched) {
    const std::string long_name(RF_FILE_NAME_SIZE, 'n');
    RecordFile before;
    std::memset(&before, 0x5A, sizeof before);
    RecordFile handle = before;
    EXPECT_EQ(rf_create(&handle, long_name.c_str(), work, sizeof work), RF_NOT_FOUND);
    EXPECT_EQ(rf_open(&handle, long_name.c_str(), work, sizeof work), RF_NOT_FOUND);
    EXPECT_EQ(std::memcmp(&handle, &before, sizeof handle), 0);

    // The longest name that fits is kept whole.
    std::string deep;
    while (deep.size() + 2 + name.size() <= RF_FILE_NAME_SIZE - 1) deep += "./";
    deep += name;
    ASSERT_LT(deep.size(), static_cast<size_t>(RF_FILE_NAME_SIZE));
    ASSERT_EQ(rf_create(&file, deep.c_str(), work, sizeof work), RF_OK);
    EXPECT_STREQ(file.file_name, deep.c_str());
}

TEST_F(FileTest, OpenUnchangedFileWritesNothing) {
    create();
    ASSERT_EQ(rf_close(&file), RF_OK);
    const auto before = file_bytes(name);
    dos_fault_clear();
    ASSERT_EQ(rf_open(&file, name.c_str(), work, sizeof work), RF_OK);
    EXPECT_EQ(file.change_counter, 1);
    EXPECT_EQ(file.header_dirty, 0);
    ASSERT_EQ(rf_close(&file), RF_OK);
    EXPECT_EQ(dos_call_count(DOS_CALL_WRITE), 0);
    EXPECT_EQ(file_bytes(name), before);
}

// Every block and header transfer is one positional call: creating, opening and closing never seek.
TEST_F(FileTest, TransfersNeverSeek) {
    dos_fault_clear();
    create();
    ASSERT_EQ(rf_close(&file), RF_OK);
    ASSERT_EQ(rf_open(&file, name.c_str(), work, sizeof work), RF_OK);
    ASSERT_EQ(rf_close(&file), RF_OK);
    EXPECT_GT(dos_call_count(DOS_CALL_READ), 0);
    EXPECT_GT(dos_call_count(DOS_CALL_WRITE), 0);
    EXPECT_EQ(dos_call_count(DOS_CALL_SEEK), 0);
}

TEST_F(FileTest, CloseOnAHandleNotOpenChangesNothing) {
    RecordFile never;
    std::memset(&never, 0xAB, sizeof never);
    RecordFile copy = never;
    EXPECT_EQ(rf_close(&never), RF_NOT_OPEN);
    EXPECT_EQ(std::memcmp(&never, &copy, sizeof never), 0);

    create();
    ASSERT_EQ(rf_close(&file), RF_OK);
    EXPECT_EQ(file.state, 'C');
    copy = file;
    EXPECT_EQ(rf_close(&file), RF_NOT_OPEN);
    EXPECT_EQ(std::memcmp(&file, &copy, sizeof file), 0);
}

TEST_F(FileTest, WorkBufferKeptWhenOpenFails) {
    char other[10];
    file.work_buffer = other;
    file.work_buffer_size = 10;
    EXPECT_EQ(rf_open(&file, "missing.db", work, sizeof work), RF_NOT_FOUND);
    EXPECT_EQ(file.status, RF_NOT_FOUND);
    EXPECT_EQ(file.work_buffer, other);
    EXPECT_EQ(file.work_buffer_size, 10);
}

TEST_F(FileTest, SharedRequestOpensShared) {
    ASSERT_EQ(file_create(&file, name.c_str(), 'S'), RF_OK);
    EXPECT_EQ(file.access_mode, 'S');
    EXPECT_EQ(file.write_policy, 1);
    EXPECT_EQ(file.lock_slot, 0);
    EXPECT_EQ(file.file_lock, 'U');
    ASSERT_EQ(rf_close(&file), RF_OK);
    ASSERT_EQ(file_open(&file, name.c_str(), 'E'), RF_OK);
    EXPECT_EQ(file.access_mode, 'E');
    EXPECT_EQ(file.write_policy, 3);
}

// Files that are not catalogues, or whose header cannot describe the file, are refused before
// anything of them is used, and closed again.
TEST_F(FileTest, OpenRefusesFilesThatAreNotCatalogues) {
    struct Case {
        const char* what;
        int offset;          // byte to change in a fresh file, -1 = see `bytes`
        std::vector<uint8_t> patch;
        int16_t expected;
    };
    const Case cases[] = {
        {"letter E", 23, {'e'}, RF_BAD_HEADER},
        {"root before the file", 1, {0xFF, 0xFF}, RF_BAD_HEADER},
        {"root not handed out", 1, {1, 0}, RF_BAD_HEADER},
        {"free block past extent", 13, {4, 0}, RF_BAD_HEADER},
        {"extent past the file", 21, {4, 0}, RF_BAD_HEADER},
        {"extent negative", 21, {0x00, 0x80}, RF_BAD_HEADER},
        {"height 0", 10, {0, 0}, RF_BAD_HEADER},
        {"height past the descent path", 10, {DESCENT_PATH_SIZE + 1, 0}, RF_BAD_HEADER},
        {"height 2 over a leaf root", 10, {2, 0}, RF_BAD_HEADER},
    };
    for (const Case& c : cases) {
        auto bytes = fresh_file_bytes();
        std::memcpy(bytes.data() + c.offset, c.patch.data(), c.patch.size());
        write_bytes(name, bytes);
        RecordFile h{};
        EXPECT_EQ(rf_open(&h, name.c_str(), work, sizeof work), c.expected) << c.what;
        EXPECT_FALSE(rf_is_open(&h)) << c.what;
        EXPECT_TRUE(file_is_closed(name)) << c.what;
        EXPECT_TRUE(cache_holds_nothing()) << c.what;
        EXPECT_EQ(file_bytes(name), bytes) << c.what;
    }

    const char text[] = "Title,Author,Publisher\nDune,Herbert,Chilton\n";
    write_bytes(name, std::vector<uint8_t>(text, text + sizeof text - 1));
    EXPECT_EQ(rf_open(&file, name.c_str(), work, sizeof work), RF_BAD_HEADER);
    EXPECT_FALSE(rf_is_open(&file));
    auto twenty = fresh_file_bytes();
    twenty.resize(20);
    write_bytes(name, twenty);
    EXPECT_EQ(rf_open(&file, name.c_str(), work, sizeof work), RF_SHORT_READ);
    EXPECT_EQ(file.detail_status, RF_SHORT_READ);
    EXPECT_FALSE(rf_is_open(&file));
    EXPECT_TRUE(file_is_closed(name));
}

// Each failure of create leaves nothing on disk, no open handle and no cached block.
TEST_F(FileTest, EveryCreateFailureRemovesTheFile) {
    const FaultCase cases[] = {
        {"file cannot be made", DOS_CALL_CREATE, 1, DOS_FAULT_FAIL, RF_NOT_FOUND},
        {"its name cannot be given", DOS_CALL_CREATE, 2, DOS_FAULT_FAIL, RF_NOT_FOUND},
        {"first block refused", DOS_CALL_WRITE, 1, DOS_FAULT_FAIL, RF_IO_ERROR},
        {"first block short", DOS_CALL_WRITE, 1, DOS_FAULT_SHORT, RF_SHORT_WRITE},
        {"header refused", DOS_CALL_WRITE, 2, DOS_FAULT_FAIL, RF_IO_ERROR},
        {"header short", DOS_CALL_WRITE, 2, DOS_FAULT_SHORT, RF_IO_ERROR},
        {"extension: block 0", DOS_CALL_WRITE, 3, DOS_FAULT_FAIL, RF_SHORT_WRITE},
        {"extension: block 2 short", DOS_CALL_WRITE, 5, DOS_FAULT_SHORT, RF_SHORT_WRITE},
        {"close: header write", DOS_CALL_WRITE, 6, DOS_FAULT_FAIL, RF_IO_ERROR},
        {"close: root write-back", DOS_CALL_WRITE, 7, DOS_FAULT_FAIL, RF_IO_ERROR},
        {"close: flush", DOS_CALL_SYNC_DATA, 1, DOS_FAULT_FAIL, RF_IO_ERROR},
        {"close: operating system", DOS_CALL_CLOSE, 1, DOS_FAULT_FAIL, RF_NOT_FOUND},
        {"open: cannot open", DOS_CALL_OPEN, 1, DOS_FAULT_FAIL, RF_NOT_FOUND},
        {"open: header short", DOS_CALL_READ, 1, DOS_FAULT_SHORT, RF_SHORT_READ},
        {"open: root read", DOS_CALL_READ, 2, DOS_FAULT_FAIL, RF_IO_ERROR},
    };
    for (const FaultCase& c : cases) {
        cache_setup();
        fail_nth(c.call, c.nth, c.kind);
        RecordFile h{};
        EXPECT_EQ(rf_create(&h, name.c_str(), work, sizeof work), c.expected) << c.what;
        EXPECT_EQ(h.status, c.expected) << c.what;
        dos_fault_clear();
        EXPECT_FALSE(rf_is_open(&h)) << c.what;
        EXPECT_FALSE(file_exists(name)) << c.what;
        EXPECT_FALSE(file_exists(temp_name())) << c.what;
        EXPECT_TRUE(cache_holds_nothing()) << c.what;
    }
    // And the same name can then be created.
    create();
    EXPECT_EQ(without_identity(file_bytes(name)), fresh_file_bytes());
}

// The create's own open of the finished file is refused, and so is every open after it, as when
// another process (one waiting for the name to appear) opened the file in between: that file is
// whole and in use, and stays.
TEST_F(FileTest, AFinishedFileThatCannotBeOpenedAgainIsKept) {
    fail_from_nth(DOS_CALL_OPEN, 1);
    RecordFile h{};
    EXPECT_EQ(rf_create(&h, name.c_str(), work, sizeof work), RF_FILE_EXISTS);
    dos_fault_clear();
    EXPECT_FALSE(rf_is_open(&h));
    EXPECT_TRUE(cache_holds_nothing());
    EXPECT_EQ(without_identity(file_bytes(name)), fresh_file_bytes());
    EXPECT_EQ(rf_open(&file, name.c_str(), work, sizeof work), RF_OK);
}

TEST_F(FileTest, EveryOpenFailureClosesTheFile) {
    const FaultCase cases[] = {
        {"cannot open", DOS_CALL_OPEN, 1, DOS_FAULT_FAIL, RF_NOT_FOUND, 0},
        {"header read", DOS_CALL_READ, 1, DOS_FAULT_FAIL, RF_SHORT_READ, RF_SHORT_READ},
        {"root read refused", DOS_CALL_READ, 2, DOS_FAULT_FAIL, RF_IO_ERROR, RF_SHORT_READ},
        {"root read short", DOS_CALL_READ, 2, DOS_FAULT_SHORT, RF_IO_ERROR, RF_SHORT_READ},
    };
    create();
    ASSERT_EQ(rf_close(&file), RF_OK);
    const auto before = file_bytes(name);
    for (const FaultCase& c : cases) {
        fail_nth(c.call, c.nth, c.kind);
        RecordFile h{};
        EXPECT_EQ(rf_open(&h, name.c_str(), work, sizeof work), c.expected) << c.what;
        dos_fault_clear();
        EXPECT_EQ(h.detail_status, c.detail) << c.what;
        EXPECT_FALSE(rf_is_open(&h)) << c.what;
        EXPECT_TRUE(file_is_closed(name)) << c.what;
        EXPECT_TRUE(cache_holds_nothing()) << c.what;
    }
    EXPECT_EQ(file_bytes(name), before);
}

TEST_F(FileTest, FailedWriteBackKeepsTheFileOpen) {
    create();
    // A block waiting in the cache, as in a shared or creating handle.
    file.write_policy = 0;
    uint8_t block[BLOCK_SIZE];
    std::memset(block, 0x42, sizeof block);
    ASSERT_EQ(blk_write(&file, block, 1), RF_OK);
    file.write_policy = 3;

    // The close commits the header before it writes the waiting block back and syncs the catalogue.
    const FaultCase cases[] = {
        {"journal refused", DOS_CALL_WRITE, 1, DOS_FAULT_FAIL, RF_IO_ERROR, RF_IO_ERROR},
        {"journal short", DOS_CALL_WRITE, 1, DOS_FAULT_SHORT, RF_IO_ERROR, RF_IO_ERROR},
        {"commit sync", DOS_CALL_SYNC_DATA, 1, DOS_FAULT_FAIL, RF_IO_ERROR, RF_IO_ERROR},
    };
    for (const FaultCase& c : cases) {
        file.header_dirty = 1;
        fail_nth(c.call, c.nth, c.kind);
        EXPECT_EQ(rf_close(&file), c.expected) << c.what;
        dos_fault_clear();
        EXPECT_EQ(file.status, c.expected) << c.what;
        EXPECT_EQ(file.detail_status, c.detail) << c.what;
        EXPECT_TRUE(rf_is_open(&file)) << c.what;
        EXPECT_FALSE(file_is_closed(name)) << c.what;
    }
    file.header_dirty = 1;
    ASSERT_EQ(rf_close(&file), RF_OK);
    const auto bytes = file_bytes(name);
    ASSERT_EQ(bytes.size(), 4096u);
    EXPECT_EQ(bytes[2048], 0x42);
    EXPECT_EQ(bytes[3071], 0x42);
}

TEST_F(FileTest, FailedOperatingSystemCloseKeepsTheHandleOpen) {
    create();
    fail_nth(DOS_CALL_CLOSE, 1);
    EXPECT_EQ(rf_close(&file), RF_NOT_FOUND);
    EXPECT_EQ(file.status, RF_NOT_FOUND);
    EXPECT_TRUE(rf_is_open(&file));
    dos_fault_clear();
    // The descriptor is gone: closing again finishes without closing anything twice.
    const int16_t other = dos_open(name.c_str(), DOS_SHARE_EXCLUSIVE);
    ASSERT_GE(other, 0);
    EXPECT_EQ(rf_close(&file), RF_OK);
    EXPECT_FALSE(rf_is_open(&file));
    EXPECT_EQ(dos_call_count(DOS_CALL_CLOSE), 0);
    EXPECT_EQ(dos_close(other), 0);  // still ours
}

}  // namespace
