// A catalogue whose blocks come from a view of its file: the same records as with pread, and a file
// another program cuts short under the open handle gives a read error, never a crash.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "engine/test_support.h"

namespace {

using test_support::EngineTest;

constexpr int RECORDS = 3000;  // about 900 blocks: a file worth a view

class ViewedReads : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        fields[0] = FieldDesc{'S', 'S', 'U', static_cast<int16_t>(sizeof code), 1, code};
        fields[1] = FieldDesc{'S', 'N', 'N', static_cast<int16_t>(sizeof text), 0, text};
        fields[2] = FieldDesc{'E', 'N', 'N', 0, 0, nullptr};
        create();
        ASSERT_EQ(rf_begin_batch(&file), RF_OK);
        for (int i = 0; i < RECORDS; ++i) {
            make_text(i);
            ASSERT_EQ(rf_add(&file, fields), RF_OK);
        }
        ASSERT_EQ(rf_end_batch(&file), RF_OK);
        ASSERT_EQ(rf_close(&file), RF_OK);
    }
    static void text_of(int i, char* out) { std::snprintf(out, 200, "record %05d %0180d", i, i * 7); }
    void make_text(int i) {
        std::snprintf(code, sizeof code, "r%05d", i);
        text_of(i, text);
    }
    // Steps through the key reading each record: the first status that is not RF_OK (RF_NOT_FOUND
    // at the end), with *read the records read whose text is the one stored, in order.
    int16_t scan(int* read) {
        *read = 0;
        for (int16_t s = rf_step(&file, 1, RF_FIRST);; s = rf_step(&file, 1, RF_NEXT)) {
            if (s != RF_OK) return s;
            if ((s = rf_read(&file, fields)) != RF_OK) return s;
            char want[sizeof text];
            text_of(*read, want);
            if (std::strcmp(text, want) != 0) return RF_TREE_DAMAGED;
            ++*read;
        }
    }
    FieldDesc fields[3];
    char code[8] = {};
    char text[200] = {};
};

TEST_F(ViewedReads, ReadTheSameRecordsAndAFileCutShortGivesAReadError) {
    ASSERT_EQ(reopen(), RF_OK);
    int read = 0;
    for (int round = 0; round < 2; ++round) {
        ASSERT_EQ(scan(&read), RF_NOT_FOUND);
        EXPECT_EQ(read, RECORDS);
    }
    ASSERT_TRUE(dos_read_viewed(file.file_handle));
    // Another program cuts the file to its first 64 blocks while it is open; what is cached goes, so
    // that the blocks are read again.
    cache_forget(file.file_handle);
    ASSERT_EQ(::truncate(name.c_str(), 64 * 1024), 0);
    const int16_t s = scan(&read);
    EXPECT_TRUE(s == RF_SHORT_READ || s == RF_IO_ERROR || s == RF_TREE_DAMAGED) << s;
    EXPECT_LT(read, RECORDS);
}

}  // namespace
