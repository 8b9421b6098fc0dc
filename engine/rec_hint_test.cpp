// Reads that go straight to the leaf where a record's data was found before: they follow every
// change made between two reads, and a leaf damaged since gives the damage status, as a read
// without the hint does.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>

#include "engine/blk.h"
#include "engine/context.h"
#include "engine/le.h"
#include "engine/node.h"
#include "engine/test_support.h"

namespace {

using test_support::EngineTest;

struct Item {
    char code[12];
    char note[60];
};

class ReadHints : public EngineTest {
public:  // the table of changes calls these through a reference
    using EngineTest::file;
    void SetUp() override {
        EngineTest::SetUp();
        fields[0] = FieldDesc{'S', 'S', 'U', 12, 1, item.code};
        fields[1] = FieldDesc{'S', 'N', 'N', 60, 0, item.note};
        fields[2] = FieldDesc{'E', 'N', 'N', 0, 0, nullptr};
        create();
    }
    void TearDown() override {
        EngineTest::TearDown();
        cache_set_buffers(CACHE_BUFFERS);
    }
    void set(const std::string& code, const std::string& note) {
        std::memset(&item, 0, sizeof item);
        std::snprintf(item.code, sizeof item.code, "%s", code.c_str());
        std::snprintf(item.note, sizeof item.note, "%s", note.c_str());
    }
    static std::string code_of(int i) {
        char c[12];
        std::snprintf(c, sizeof c, "c%05d", i);
        return c;
    }
    // Adds books from..to-1 in one batch, each with a note naming it; `expected` follows.
    void add_range(int from, int to, const char* tag = "note") {
        ASSERT_EQ(rf_begin_batch(&file), RF_OK);
        for (int i = from; i < to; ++i) {
            const std::string note = std::string(tag) + " of " + code_of(i) + " padded out to fill leaves";
            set(code_of(i), note);
            ASSERT_EQ(rf_add(&file, fields), RF_OK);
            expected[code_of(i)] = note;
        }
        ASSERT_EQ(rf_end_batch(&file), RF_OK);
    }
    int16_t find(const std::string& code) { return rf_find(&file, 1, code.c_str(), 'S', RF_FIND_EQUAL); }
    // Every record in code order, each read twice; what was read, as code -> note.
    std::map<std::string, std::string> read_all() {
        std::map<std::string, std::string> out;
        for (int16_t s = rf_step(&file, 1, RF_FIRST); s == RF_OK; s = rf_step(&file, 1, RF_NEXT)) {
            for (int twice = 0; twice < 2; ++twice) {
                std::memset(&item, 0, sizeof item);
                EXPECT_EQ(rf_read(&file, fields), RF_OK) << file.current_record;
            }
            out[item.code] = item.note;
        }
        return out;
    }

    Item item{};
    FieldDesc fields[3];
    std::map<std::string, std::string> expected;
};

// Each kind of change made between two reads of the same records: what the second read gives is
// the record as it now stands, never what the leaf held before.
TEST_F(ReadHints, ReadsFollowEveryChangeBetweenThem) {
    add_range(0, 300);
    ASSERT_EQ(read_all(), expected);

    struct Case {
        const char* what;
        void (*change)(ReadHints&);
    };
    const Case cases[] = {
        {"an update that lengthens a note",
         [](ReadHints& t) {
             ASSERT_EQ(t.find(code_of(10)), RF_OK);
             t.set(code_of(10), std::string(59, 'u'));
             ASSERT_EQ(rf_update(&t.file, t.fields), RF_OK);
             t.expected[code_of(10)] = std::string(59, 'u');
         }},
        {"a delete just before a record in its leaf",
         [](ReadHints& t) {
             ASSERT_EQ(t.find(code_of(20)), RF_OK);
             ASSERT_EQ(rf_delete(&t.file, t.fields), RF_OK);
             t.expected.erase(code_of(20));
         }},
        {"a delete whose record number a new record takes",
         [](ReadHints& t) {
             ASSERT_EQ(t.find(code_of(30)), RF_OK);
             ASSERT_EQ(rf_delete(&t.file, t.fields), RF_OK);
             t.expected.erase(code_of(30));
             t.set("new", "a new record in an old number");
             ASSERT_EQ(rf_add(&t.file, t.fields), RF_OK);
             t.expected["new"] = "a new record in an old number";
         }},
        {"adds that split the leaves", [](ReadHints& t) { t.add_range(300, 700, "later"); }},
        {"a change of a batch refused after it wrote, undone whole",
         [](ReadHints& t) {
             ASSERT_EQ(rf_begin_batch(&t.file), RF_OK);
             ASSERT_EQ(t.find(code_of(40)), RF_OK);
             ASSERT_EQ(rf_delete(&t.file, t.fields), RF_OK);
             t.set(code_of(40), "taken twice");
             ASSERT_EQ(rf_add(&t.file, t.fields), RF_OK);
             t.set(code_of(41), "a unique key taken: refused");
             ASSERT_EQ(rf_add(&t.file, t.fields), RF_NOT_FOUND);  // the unique code is taken
             ASSERT_EQ(rf_end_batch(&t.file), RF_OK);
             t.expected[code_of(40)] = "taken twice";
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.change(*this);
        EXPECT_EQ(read_all(), expected);
    }
    ASSERT_EQ(rf_close(&file), RF_OK);
    ASSERT_EQ(reopen(), RF_OK);
    EXPECT_EQ(read_all(), expected);
}

// A leaf a read found a record in, damaged in the file after the cache let it go: the next read
// of that record gives what a read in a fresh handle gives (the damage status), never the bytes.
TEST_F(ReadHints, ALeafDamagedSinceTheLastReadGivesTheDamageStatus) {
    add_range(0, 4000);
    ASSERT_EQ(rf_close(&file), RF_OK);
    cache_set_buffers(CACHE_MIN_BUFFERS);
    ASSERT_EQ(reopen(), RF_OK);
    ASSERT_EQ(find(code_of(700)), RF_OK);
    ASSERT_EQ(rf_read(&file, fields), RF_OK);
    const int32_t record = file.current_record;
    const int16_t leaf = file.cursor_block[RF_DATA_INDEX];
    ASSERT_GE(leaf, 0);

    // The leaf's entry count made larger than a block can hold, as a bad sector might.
    const int fd = ::open(name.c_str(), O_RDWR);
    ASSERT_GE(fd, 0);
    uint8_t count[2];
    le_put16(count, 0x7FFF);
    ASSERT_EQ(::pwrite(fd, count, 2, (static_cast<off_t>(leaf) + 1) * BLOCK_SIZE + NODE_COUNT), 2);
    ::close(fd);
    // Every other record read, so that the small cache lets the leaf go.
    for (int16_t s = rf_step(&file, RF_DATA_INDEX, RF_FIRST); s == RF_OK; s = rf_step(&file, RF_DATA_INDEX, RF_NEXT))
        if (file.current_record != record && file.cursor_block[RF_DATA_INDEX] != leaf) rf_read(&file, fields);
    bool cached = false;
    for (int i = 0; i < cache_allocated(); ++i)
        if (cache_buffer(i)->owner == file.file_handle && cache_buffer(i)->block == leaf) cached = true;
    ASSERT_FALSE(cached) << "the small cache still holds the leaf";

    ASSERT_EQ(find(code_of(700)), RF_OK);
    ASSERT_EQ(file.current_record, record);
    const int16_t hinted = rf_read(&file, fields);
    const int16_t hinted_detail = file.detail_status;
    EXPECT_NE(hinted, RF_OK);

    ASSERT_EQ(rf_close(&file), RF_OK);
    ASSERT_EQ(reopen(), RF_OK);
    ASSERT_EQ(find(code_of(700)), RF_OK);
    EXPECT_EQ(rf_read(&file, fields), hinted);
    EXPECT_EQ(file.detail_status, hinted_detail);
}

}  // namespace
