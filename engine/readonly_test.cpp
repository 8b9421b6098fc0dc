// Read-only opens and the argument rules of batches.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>

#include "engine/test_support.h"

namespace {

using test_support::EngineTest;
using test_support::file_bytes;

class ReadOnly : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        fields[0] = FieldDesc{'S', 'S', 'U', 12, 1, code};
        fields[1] = FieldDesc{'E', 'N', 'N', 0, 0, nullptr};
        create();
        std::strcpy(code, "alpha");
        ASSERT_EQ(rf_add(&file, fields), RF_OK);
        ASSERT_EQ(rf_close(&file), RF_OK);
    }
    void TearDown() override {
        ::chmod(name.c_str(), 0644);
        EngineTest::TearDown();
    }
    FieldDesc fields[2];
    char code[12] = {};
};

// A file the process may not write is read in full, every change is refused with RF_BAD_ARGUMENT,
// and nothing of the file changes, close included.
TEST_F(ReadOnly, ReadsAndRefusesEveryChange) {
    ASSERT_EQ(::chmod(name.c_str(), 0444), 0);
    const auto before = file_bytes(name);
    ASSERT_EQ(rf_open_readonly(&file, name.c_str(), work, sizeof work), RF_OK);
    ASSERT_EQ(rf_find(&file, 1, "alpha", 'S', RF_FIND_EQUAL), RF_OK);
    std::memset(code, 0, sizeof code);
    ASSERT_EQ(rf_read(&file, fields), RF_OK);
    EXPECT_STREQ(code, "alpha");

    EXPECT_EQ(rf_update(&file, fields), RF_BAD_ARGUMENT);
    EXPECT_EQ(rf_delete(&file, fields), RF_BAD_ARGUMENT);
    std::strcpy(code, "beta");
    EXPECT_EQ(rf_add(&file, fields), RF_BAD_ARGUMENT);
    EXPECT_EQ(rf_lock_record(&file), RF_BAD_ARGUMENT);
    EXPECT_EQ(rf_begin_batch(&file), RF_BAD_ARGUMENT);
    EXPECT_EQ(rf_close(&file), RF_OK);
    EXPECT_EQ(file_bytes(name), before);
}

// A read-only opener keeps exclusive writers out while it holds the file, and other readers in.
TEST_F(ReadOnly, KeepsWritersOut) {
    ASSERT_EQ(rf_open_readonly(&file, name.c_str(), work, sizeof work), RF_OK);
    RecordFile writer{}, reader{};
    char other[400];
    EXPECT_EQ(rf_open(&writer, name.c_str(), other, sizeof other), RF_NOT_FOUND);
    EXPECT_EQ(rf_open_readonly(&reader, name.c_str(), other, sizeof other), RF_OK);
    EXPECT_EQ(rf_close(&reader), RF_OK);
}

TEST_F(ReadOnly, BatchArguments) {
    ASSERT_EQ(rf_open(&file, name.c_str(), work, sizeof work), RF_OK);
    EXPECT_EQ(rf_end_batch(&file), RF_BAD_ARGUMENT);
    EXPECT_EQ(rf_begin_batch(&file), RF_OK);
    EXPECT_EQ(rf_begin_batch(&file), RF_BAD_ARGUMENT);
    EXPECT_EQ(rf_end_batch(&file), RF_OK);
    RecordFile closed{};
    EXPECT_EQ(rf_begin_batch(&closed), RF_NOT_OPEN);
}

}  // namespace
