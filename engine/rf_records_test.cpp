// Adding, updating, deleting, finding, stepping and reading records through the public operations,
// with a small dictionary of its own: a unique code, a keyed name that may repeat, a note that is no
// key.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "engine/hdr.h"
#include "engine/ix.h"
#include "engine/le.h"
#include "engine/rec.h"
#include "engine/test_support.h"

namespace {

using test_support::EngineTest;
using Entries = std::vector<std::pair<std::string, int32_t>>;

struct Item {
    char code[12];
    char name[20];
    char note[40];
};

class Records : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        point_at(&item);
        create();
    }
    void point_at(Item* it) {
        fields[0] = FieldDesc{'S', 'S', 'U', 12, 1, it->code};
        fields[1] = FieldDesc{'S', 'S', 'D', 20, 2, it->name};
        fields[2] = FieldDesc{'S', 'N', 'N', 40, 0, it->note};
        fields[3] = FieldDesc{'E', 'N', 'N', 0, 0, nullptr};
    }
    int16_t add(const char* code, const char* name, const char* note = "") {
        set(code, name, note);
        return rf_add(&file, fields);
    }
    void set(const char* code, const char* name, const char* note = "") {
        std::memset(&item, 0, sizeof item);
        std::strcpy(item.code, code);
        std::strcpy(item.name, name);
        std::strcpy(item.note, note);
    }
    // (key text, record) of every entry of `index`, in index order, by first and next.
    std::vector<std::pair<std::string, int32_t>> walk(int16_t index) {
        std::vector<std::pair<std::string, int32_t>> out;
        for (int16_t r = rf_step(&file, index, RF_FIRST); r == RF_OK; r = rf_step(&file, index, RF_NEXT))
            out.emplace_back(file.op_key, file.current_record);
        return out;
    }
    std::vector<int32_t> records(int16_t index) {
        std::vector<int32_t> out;
        for (const auto& e : walk(index)) out.push_back(e.second);
        return out;
    }
    // Positions on record `number` by its code and reads it into `item`.
    int16_t read_code(const char* code) {
        const int16_t r = rf_find(&file, 1, code, 'S', RF_FIND_EQUAL);
        if (r != RF_OK) return r;
        return rf_read(&file, fields);
    }

    std::string inconsistency();

    Item item{};
    FieldDesc fields[4];
};

}  // namespace

TEST_F(Records, NumbersAreHandedOutAndReusedSmallestFirst) {
    ASSERT_EQ(add("a", "x"), RF_OK);
    EXPECT_EQ(file.current_record, 1);
    ASSERT_EQ(add("b", "x"), RF_OK);
    ASSERT_EQ(add("c", "x"), RF_OK);
    ASSERT_EQ(add("d", "x"), RF_OK);
    EXPECT_EQ(file.current_record, 4);
    for (const char* code : {"c", "b"}) {
        ASSERT_EQ(rf_find(&file, 1, code, 'S', RF_FIND_EQUAL), RF_OK);
        ASSERT_EQ(rf_delete(&file, fields), RF_OK);
        EXPECT_EQ(file.current_record, -1);
        EXPECT_EQ(rf_delete(&file, fields), RF_NO_CURRENT);
    }
    EXPECT_EQ(records(RF_FREE_INDEX), (std::vector<int32_t>{2, 3}));
    EXPECT_EQ(walk(2), (Entries{{"x", 1}, {"x", 4}}));
    ASSERT_EQ(add("e", "x"), RF_OK);
    EXPECT_EQ(file.current_record, 2);
    ASSERT_EQ(add("f", "x"), RF_OK);
    EXPECT_EQ(file.current_record, 3);
    ASSERT_EQ(add("g", "x"), RF_OK);
    EXPECT_EQ(file.current_record, 5);
    EXPECT_TRUE(records(RF_FREE_INDEX).empty());
    EXPECT_EQ(records(RF_DATA_INDEX), (std::vector<int32_t>{1, 2, 3, 4, 5}));
    // Equal names come back in record-number order.
    EXPECT_EQ(records(2), (std::vector<int32_t>{1, 2, 3, 4, 5}));
}

TEST_F(Records, UniqueKeyRefusedLeavesNothingAndFreesTheNumber) {
    ASSERT_EQ(add("a", "first"), RF_OK);
    EXPECT_EQ(add("a", "second", "note"), RF_NOT_FOUND);
    EXPECT_EQ(walk(1), (Entries{{"a", 1}}));
    EXPECT_EQ(walk(2), (Entries{{"first", 1}}));
    EXPECT_EQ(records(RF_DATA_INDEX), (std::vector<int32_t>{1}));
    ASSERT_EQ(add("b", "third"), RF_OK);
    EXPECT_EQ(file.current_record, 2);     // the number the refused add had taken
    EXPECT_TRUE(records(RF_FREE_INDEX).empty());
}

TEST_F(Records, EmptyFieldsAndReadBack) {
    ASSERT_EQ(add("k", "", ""), RF_OK);
    EXPECT_EQ(walk(2), (Entries{{"", 1}}));     // a keyed empty field has its entry
    set("zz", "zz", "stale");
    ASSERT_EQ(read_code("k"), RF_OK);
    EXPECT_STREQ(item.code, "k");
    EXPECT_STREQ(item.name, "");
    EXPECT_STREQ(item.note, "");                 // no item: read back empty

    // A 39-character note is stored whole; 40 do not fit its 40 bytes.
    const std::string note(39, 'n');
    ASSERT_EQ(add("long", "n", note.c_str()), RF_OK);
    ASSERT_EQ(read_code("long"), RF_OK);
    EXPECT_EQ(std::string(item.note), note);
    std::memset(item.note, 'n', sizeof item.note);
    EXPECT_EQ(rf_add(&file, fields), RF_STRING_TOO_LONG);
    EXPECT_EQ(records(RF_DATA_INDEX).size(), 2u);

    // Read into a shorter field: cut to length - 1.
    ASSERT_EQ(add("cut", "abcdefgh"), RF_OK);
    char short_name[4];
    Item other{};
    point_at(&other);
    fields[1].location = short_name;
    fields[1].length = 4;
    ASSERT_EQ(rf_find(&file, 1, "cut", 'S', RF_FIND_EQUAL), RF_OK);
    ASSERT_EQ(rf_read(&file, fields), RF_OK);
    EXPECT_STREQ(short_name, "abc");
}

TEST_F(Records, UpdateChangesOnlyChangedKeys) {
    ASSERT_EQ(add("a", "smith", "one"), RF_OK);
    ASSERT_EQ(add("b", "jones"), RF_OK);
    ASSERT_EQ(rf_find(&file, 1, "a", 'S', RF_FIND_EQUAL), RF_OK);
    set("a", "smith", "changed note");
    ASSERT_EQ(rf_update(&file, fields), RF_OK);
    EXPECT_EQ(file.current_record, 1);
    set("a", "brown");
    ASSERT_EQ(rf_update(&file, fields), RF_OK);
    EXPECT_EQ(walk(1), (Entries{{"a", 1}, {"b", 2}}));
    EXPECT_EQ(walk(2), (Entries{{"brown", 1}, {"jones", 2}}));
    ASSERT_EQ(read_code("a"), RF_OK);
    EXPECT_STREQ(item.name, "brown");
    EXPECT_STREQ(item.note, "");

    // A unique key taken by another record: refused, everything as it was.
    ASSERT_EQ(rf_find(&file, 1, "a", 'S', RF_FIND_EQUAL), RF_OK);
    set("b", "green", "x");
    EXPECT_EQ(rf_update(&file, fields), RF_NOT_FOUND);
    EXPECT_EQ(walk(1), (Entries{{"a", 1}, {"b", 2}}));
    EXPECT_EQ(walk(2), (Entries{{"brown", 1}, {"jones", 2}}));
    ASSERT_EQ(read_code("a"), RF_OK);
    EXPECT_STREQ(item.name, "brown");

    EXPECT_EQ(rf_step(&file, 1, RF_LAST), RF_OK);
    ASSERT_EQ(rf_step(&file, 1, RF_NEXT), RF_NOT_FOUND);
    EXPECT_EQ(rf_update(&file, fields), RF_NO_CURRENT);
}

// An update that stays inside one leaf writes that leaf once, whatever keys it changes: one write
// of the journal, the leaf in its place, the header.
TEST_F(Records, UpdateInsideOneLeafWritesItOnce) {
    apply_at_commit();
    ASSERT_EQ(add("a", "smith", "note"), RF_OK);
    const auto writes_of_update = [&](const char* code, const char* name, const char* note) {
        EXPECT_EQ(rf_step(&file, RF_DATA_INDEX, RF_FIRST), RF_OK);
        set(code, name, note);
        dos_fault_clear();
        EXPECT_EQ(rf_update(&file, fields), RF_OK);
        return dos_call_count(DOS_CALL_WRITE);
    };
    const int none = writes_of_update("a", "smith", "other note");
    const int one = writes_of_update("a", "jones", "other note");
    const int two = writes_of_update("b", "brown", "other note");
    EXPECT_EQ(none, 3);
    EXPECT_EQ(one, 3);
    EXPECT_EQ(two, 3);
    EXPECT_EQ(walk(1), (Entries{{"b", 1}}));
    EXPECT_EQ(walk(2), (Entries{{"brown", 1}}));
}

TEST_F(Records, ImageTooLongForTheBufferChangesNothing) {
    // A 20-byte work buffer holds the image of a short record only.
    ASSERT_EQ(rf_close(&file), RF_OK);
    ASSERT_EQ(rf_open(&file, name.c_str(), work, 24), RF_OK);
    ASSERT_EQ(add("a", "b"), RF_OK);
    EXPECT_EQ(add("c", "d", "a note much too long"), RF_RECORD_TOO_LONG);
    EXPECT_EQ(records(RF_DATA_INDEX), (std::vector<int32_t>{1}));
    EXPECT_TRUE(records(RF_FREE_INDEX).empty());

    // Update: the new image is refused before any key changes.
    ASSERT_EQ(rf_find(&file, 1, "a", 'S', RF_FIND_EQUAL), RF_OK);
    set("z", "y", "a note much too long");
    EXPECT_EQ(rf_update(&file, fields), RF_RECORD_TOO_LONG);
    EXPECT_EQ(walk(1), (Entries{{"a", 1}}));
    EXPECT_EQ(walk(2), (Entries{{"b", 1}}));
}

TEST_F(Records, StoredImageLongerThanTheBufferIsRefused) {
    ASSERT_EQ(add("big", "name", std::string(39, 'n').c_str()), RF_OK);
    ASSERT_EQ(rf_close(&file), RF_OK);
    char small[30];
    std::memset(small, 0x5A, sizeof small);
    ASSERT_EQ(rf_open(&file, name.c_str(), small, 20), RF_OK);
    set("keep", "keep", "keep");
    ASSERT_EQ(rf_find(&file, 1, "big", 'S', RF_FIND_EQUAL), RF_OK);
    EXPECT_EQ(rf_read(&file, fields), RF_RECORD_TOO_LONG);
    EXPECT_STREQ(item.code, "keep");
    EXPECT_STREQ(item.note, "keep");
    for (int i = 20; i < 30; ++i) EXPECT_EQ(small[i], 0x5A) << "written past the buffer at " << i;
    EXPECT_EQ(rf_delete(&file, fields), RF_RECORD_TOO_LONG);
    EXPECT_EQ(records(RF_DATA_INDEX).size(), 1u);
}

TEST_F(Records, DamagedImagesAreRefusedAndWriteNothing) {
    ASSERT_EQ(add("a", "name", "note"), RF_OK);
    // Rewrite record 1's image: the checksum is right but the note's zero is gone, so the walk
    // would leave the image.
    uint8_t image[64];
    const int n = rec_pack(image, sizeof image, fields, 0);
    ASSERT_GT(n, 0);
    image[n - 3] = 'X';
    le_put16(image + REC_CHECKSUM, rec_checksum(image, n));
    char empty[1] = "";
    file.op_index = RF_DATA_INDEX;
    file.op_key = empty;
    file.op_record = 1;
    file.op_data = reinterpret_cast<char*>(image);
    file.op_data_size = static_cast<int16_t>(n);
    ASSERT_EQ(ix_replace(&file), RF_OK);

    set("keep", "keep", "keep");
    ASSERT_EQ(rf_find(&file, 1, "a", 'S', RF_FIND_EQUAL), RF_OK);
    EXPECT_EQ(rf_read(&file, fields), RF_BAD_CHECKSUM);
    EXPECT_STREQ(item.code, "keep");
    EXPECT_STREQ(item.name, "keep");
    EXPECT_EQ(rf_delete(&file, fields), RF_BAD_CHECKSUM);
    EXPECT_EQ(walk(1), (Entries{{"a", 1}}));
    EXPECT_EQ(walk(2), (Entries{{"name", 1}}));
    ASSERT_EQ(rf_find(&file, 1, "a", 'S', RF_FIND_EQUAL), RF_OK);
    set("a", "other");
    EXPECT_EQ(rf_update(&file, fields), RF_BAD_CHECKSUM);
    EXPECT_EQ(walk(2), (Entries{{"name", 1}}));

    // Another dictionary's record.
    FieldDesc other[] = {fields[0], fields[1], {'S', 'S', 'D', 40, 3, item.note}, fields[3]};
    ASSERT_EQ(rf_find(&file, 1, "a", 'S', RF_FIND_EQUAL), RF_OK);
    EXPECT_EQ(rf_read(&file, other), RF_DICT_MISMATCH);
}

// A dictionary is judged by its entries as they are at each call: the same table changed in place
// between two reads is a new dictionary, and changed back it reads again.
TEST_F(Records, ADictionaryChangedInPlaceIsJudgedAfresh) {
    ASSERT_EQ(add("a", "smith", "note"), RF_OK);
    ASSERT_EQ(rf_find(&file, 1, "a", 'S', RF_FIND_EQUAL), RF_OK);
    ASSERT_EQ(rf_read(&file, fields), RF_OK);
    struct Case {
        const char* what;
        void (*change)(FieldDesc&);
        int16_t expected;
    };
    const Case cases[] = {
        {"a data type no dictionary has", [](FieldDesc& f) { f.data_type = 'X'; }, RF_BAD_DATA_TYPE},
        {"another key number", [](FieldDesc& f) { f.key_number = 3; }, RF_DICT_MISMATCH},
        {"another duplicate rule", [](FieldDesc& f) { f.dup_rule = 'U'; }, RF_DICT_MISMATCH},
    };
    for (const Case& c : cases) {
        const FieldDesc kept = fields[2];
        c.change(fields[2]);
        EXPECT_EQ(rf_read(&file, fields), c.expected) << c.what;
        fields[2] = kept;
        EXPECT_EQ(rf_read(&file, fields), RF_OK) << c.what;
        EXPECT_STREQ(item.note, "note") << c.what;
    }
}

TEST_F(Records, FailedFreeEntryRemovalStoresNothing) {
    ASSERT_EQ(add("a", "x"), RF_OK);
    ASSERT_EQ(add("b", "x"), RF_OK);
    ASSERT_EQ(rf_find(&file, 1, "a", 'S', RF_FIND_EQUAL), RF_OK);
    ASSERT_EQ(rf_delete(&file, fields), RF_OK);
    // The first write of the next add is the removal of number 1 from the free list.
    test_support::fail_nth(DOS_CALL_WRITE, 1);
    const int16_t r = add("c", "x");
    dos_fault_clear();
    EXPECT_LT(r, 0);
    EXPECT_EQ(walk(1), (Entries{{"b", 2}}));
    EXPECT_EQ(records(RF_DATA_INDEX), (std::vector<int32_t>{2}));
    ASSERT_EQ(add("c", "x"), RF_OK);
    ASSERT_EQ(add("d", "x"), RF_OK);
    // However the failed removal left the free list, no number went out twice.
    const auto numbers = records(RF_DATA_INDEX);
    ASSERT_EQ(numbers.size(), 3u);
    EXPECT_LT(numbers[0], numbers[1]);
    EXPECT_LT(numbers[1], numbers[2]);
    const auto codes = walk(1);
    ASSERT_EQ(codes.size(), 3u);
    EXPECT_EQ(codes[0].first + codes[1].first + codes[2].first, "bcd");
}

TEST_F(Records, NumberStillInUseInADamagedFileIsNeverHandedOut) {
    const struct {
        const char* what;
        bool free_entry;  // a free entry names record 2; else the header's counter says 2
    } cases[] = {{"counter", false}, {"free entry", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        ASSERT_EQ(add("a", "x"), RF_OK);
        ASSERT_EQ(add("b", "y"), RF_OK);
        if (c.free_entry) {
            char empty[1] = "";
            file.op_index = RF_FREE_INDEX;
            file.op_key = empty;
            file.op_record = 2;
            file.op_data_size = 0;
            ASSERT_EQ(ix_store(&file, IX_INSERT_UNLESS_PRESENT), RF_OK);
        } else {
            ASSERT_EQ(rf_close(&file), RF_OK);
            std::vector<uint8_t> bytes = test_support::file_bytes(name);
            le_put32(bytes.data() + 16, 2);  // next_record
            test_support::write_bytes(name, bytes);
            ASSERT_EQ(rf_open(&file, name.c_str(), work, sizeof work), RF_OK);
        }
        const std::vector<uint8_t> before = test_support::file_bytes(name);

        // Record 2's name key would be taken for the new record's and removed with it.
        EXPECT_EQ(add("c", "y"), RF_TREE_DAMAGED);
        EXPECT_EQ(test_support::file_bytes(name), before);
        EXPECT_EQ(walk(2), (Entries{{"x", 1}, {"y", 2}}));
        ASSERT_EQ(read_code("b"), RF_OK);
        EXPECT_STREQ(item.name, "y");
    }
}

// Every record in index 19 has exactly its keys, no key lacks its record, and no free number is in
// use. Returns a description of the first disagreement, or "".
std::string Records::inconsistency() {
    std::vector<int32_t> numbers;
    Entries codes, names;
    for (int16_t r = rf_step(&file, RF_DATA_INDEX, RF_FIRST); r == RF_OK;
         r = rf_step(&file, RF_DATA_INDEX, RF_NEXT)) {
        const int32_t n = file.current_record;
        if (rf_read(&file, fields) != RF_OK) return "record " + std::to_string(n) + " unreadable";
        numbers.push_back(n);
        codes.emplace_back(item.code, n);
        names.emplace_back(item.name, n);
    }
    std::sort(codes.begin(), codes.end());
    std::sort(names.begin(), names.end());
    if (walk(1) != codes) return "index 1 disagrees with the records";
    if (walk(2) != names) return "index 2 disagrees with the records";
    for (const int32_t n : records(RF_FREE_INDEX))
        if (std::find(numbers.begin(), numbers.end(), n) != numbers.end()) return "free number in use";
    return "";
}

// Whatever write fails during a change, the file stays consistent and usable, and a failed update
// leaves the record wholly old.
TEST_F(Records, ChangesFailingAtAnyWriteKeepKeysAndImagesTogether) {
    enum Op { ADD, UPDATE, DELETE };
    for (const Op op : {ADD, UPDATE, DELETE}) {
        for (int nth = 1; nth <= 12; ++nth) {
            rf_close(&file);
            std::remove(name.c_str());
            cache_setup();
            create();
            ASSERT_EQ(add("a", "smith", "old note"), RF_OK);
            ASSERT_EQ(add("b", "jones"), RF_OK);
            ASSERT_EQ(add("z", "young"), RF_OK);
            ASSERT_EQ(rf_find(&file, 1, "z", 'S', RF_FIND_EQUAL), RF_OK);
            ASSERT_EQ(rf_delete(&file, fields), RF_OK);
            ASSERT_EQ(rf_find(&file, 1, "a", 'S', RF_FIND_EQUAL), RF_OK);
            test_support::fail_nth(DOS_CALL_WRITE, nth);
            int16_t r;
            if (op == ADD) {
                r = add("c", "brown", "new note");
            } else if (op == UPDATE) {
                set("c", "brown", "new note");
                r = rf_update(&file, fields);
            } else {
                r = rf_delete(&file, fields);
            }
            dos_fault_clear();
            const std::string where = "op " + std::to_string(op) + " write " + std::to_string(nth) +
                                      " status " + std::to_string(r);
            EXPECT_EQ(inconsistency(), "") << where;
            if (op == UPDATE && r != RF_OK) {
                ASSERT_EQ(read_code("a"), RF_OK) << where;
                EXPECT_STREQ(item.name, "smith") << where;
                EXPECT_STREQ(item.note, "old note") << where;
            }
            EXPECT_EQ(add("d", "green"), RF_OK) << where;
            EXPECT_EQ(inconsistency(), "") << where;
        }
    }
}

TEST_F(Records, FindModes) {
    // Record numbers: b1 m2 m3 m4 t5 (name order b, m, m, m, t).
    for (const auto& [code, nm] : std::vector<std::pair<const char*, const char*>>{
             {"1", "b"}, {"2", "m"}, {"3", "m"}, {"4", "m"}, {"5", "t"}}) {
        ASSERT_EQ(add(code, nm), RF_OK);
    }
    const struct { const char* key; int16_t mode; int16_t result; int32_t record; } table[] = {
        {"m", RF_FIND_EQUAL, RF_OK, 2},
        {"k", RF_FIND_EQUAL, RF_NOT_FOUND, -1},
        {"m", RF_FIND_AFTER, RF_OK, 3},            // the second of the equal keys
        {"k", RF_FIND_AFTER, RF_OK, 2},
        {"z", RF_FIND_AFTER, RF_NOT_FOUND, -1},
        {"m", RF_FIND_AT_OR_AFTER, RF_OK, 2},
        {"a", RF_FIND_AT_OR_AFTER, RF_FOUND_GREATER, 1},
        {"n", RF_FIND_AT_OR_AFTER, RF_FOUND_GREATER, 5},
        {"z", RF_FIND_AT_OR_AFTER, RF_NOT_FOUND, -1},
        {"m", RF_FIND_BEFORE, RF_OK, 1},
        {"a", RF_FIND_BEFORE, RF_NOT_FOUND, -1},
        {"z", RF_FIND_BEFORE, RF_OK, 5},
        {"m", RF_FIND_AT_OR_BEFORE, RF_OK, 2},
        {"n", RF_FIND_AT_OR_BEFORE, RF_FOUND_LESSER, 4},
        {"z", RF_FIND_AT_OR_BEFORE, RF_FOUND_LESSER, 5},
        {"a", RF_FIND_AT_OR_BEFORE, RF_NOT_FOUND, -1},
    };
    for (const auto& row : table) {
        EXPECT_EQ(rf_find(&file, 2, row.key, 'S', row.mode), row.result) << row.key << " mode " << row.mode;
        EXPECT_EQ(file.current_record, row.record) << row.key << " mode " << row.mode;
    }
    ASSERT_EQ(rf_find(&file, 2, "m", 'S', RF_FIND_EQUAL), RF_OK);
    EXPECT_EQ(rf_step(&file, 2, RF_NEXT), RF_OK);
    EXPECT_EQ(rf_step(&file, 2, RF_NEXT), RF_OK);
    EXPECT_EQ(file.current_record, 4);
    EXPECT_EQ(rf_step(&file, 2, RF_NEXT), RF_OK);
    EXPECT_EQ(file.current_record, 5);
    EXPECT_EQ(rf_step(&file, 2, RF_NEXT), RF_NOT_FOUND);

    // Refused before anything moves: key type 'N' in the stepping modes, an over-long text.
    ASSERT_EQ(rf_find(&file, 2, "m", 'S', RF_FIND_EQUAL), RF_OK);
    EXPECT_EQ(rf_find(&file, 2, "m", 'N', RF_FIND_BEFORE), RF_BAD_KEY_TYPE);
    EXPECT_EQ(rf_find(&file, 2, "m", 'N', RF_FIND_AT_OR_BEFORE), RF_BAD_KEY_TYPE);
    EXPECT_EQ(rf_step(&file, 2, RF_NEXT), RF_OK);
    EXPECT_EQ(file.current_record, 3);           // still stepping on from the last find
    EXPECT_EQ(rf_find(&file, 2, "m", 'N', RF_FIND_EQUAL), RF_NOT_FOUND);
    EXPECT_EQ(rf_find(&file, 2, std::string(255, 'm').c_str(), 'S', RF_FIND_AT_OR_AFTER), RF_BAD_ARGUMENT);
    EXPECT_EQ(rf_find(&file, 2, std::string(254, 'm').c_str(), 'S', RF_FIND_AT_OR_AFTER), RF_FOUND_GREATER);
    EXPECT_EQ(rf_find(&file, 21, "m", 'S', RF_FIND_EQUAL), RF_NOT_FOUND);
}

TEST_F(Records, StepsAtTheEdgesOfAnIndex) {
    EXPECT_EQ(rf_read(&file, fields), RF_NO_CURRENT);
    EXPECT_EQ(rf_step(&file, 2, RF_FIRST), RF_NOT_FOUND);
    EXPECT_EQ(rf_step(&file, 2, RF_LAST), RF_NOT_FOUND);
    ASSERT_EQ(add("1", "apple"), RF_OK);
    ASSERT_EQ(add("2", "Banana"), RF_OK);
    ASSERT_EQ(add("3", "\xE9t\xE9"), RF_OK);     // bytes compare unsigned: after every ASCII letter
    ASSERT_EQ(add("4", "apple"), RF_OK);
    EXPECT_EQ(walk(2), (Entries{{"Banana", 2}, {"apple", 1}, {"apple", 4}, {"\xE9t\xE9", 3}}));
    ASSERT_EQ(rf_close(&file), RF_OK);
    ASSERT_EQ(rf_open(&file, name.c_str(), work, sizeof work), RF_OK);

    EXPECT_EQ(rf_step(&file, 1, RF_PREV), RF_NOT_FOUND);   // never positioned
    EXPECT_EQ(file.current_record, -1);
    EXPECT_EQ(rf_step(&file, 1, RF_NEXT), RF_OK);          // never positioned: first
    EXPECT_EQ(file.current_record, 1);
    EXPECT_EQ(rf_step(&file, 1, RF_PREV), RF_NOT_FOUND);
    EXPECT_EQ(rf_step(&file, 1, RF_NEXT), RF_OK);          // back on the first after running off
    EXPECT_EQ(file.current_record, 1);

    ASSERT_EQ(rf_find(&file, 2, "apple", 'S', RF_FIND_EQUAL), RF_OK);
    EXPECT_EQ(rf_step(&file, 2, RF_LAST), RF_OK);
    EXPECT_EQ(file.current_record, 3);
    EXPECT_EQ(rf_step(&file, 2, RF_NEXT), RF_NOT_FOUND);
    EXPECT_EQ(rf_step(&file, 2, RF_NEXT), RF_NOT_FOUND);
    EXPECT_EQ(rf_step(&file, 2, RF_PREV), RF_OK);          // off the end: previous is the last
    EXPECT_EQ(file.current_record, 3);
    EXPECT_EQ(rf_step(&file, 2, RF_PREV), RF_OK);
    EXPECT_EQ(file.current_record, 4);                     // equal keys: greatest number last

    EXPECT_EQ(rf_step(&file, 1, RF_LAST), RF_OK);
    EXPECT_EQ(file.current_record, 4);
    EXPECT_EQ(rf_step(&file, RF_MAX_INDEX, RF_LAST), RF_NOT_FOUND);
    EXPECT_EQ(rf_step(&file, 0, RF_FIRST), RF_BAD_ARGUMENT);
    EXPECT_EQ(file.current_record, -1);
    EXPECT_EQ(rf_step(&file, 21, RF_NEXT), RF_BAD_ARGUMENT);
    ASSERT_EQ(rf_close(&file), RF_OK);
    EXPECT_EQ(rf_step(&file, 1, RF_FIRST), RF_NOT_OPEN);
    EXPECT_EQ(file.current_record, -1);
}

// A record whose image takes several pieces is one step, forwards and backwards.
TEST_F(Records, ImagesOfManyPiecesAreOneStep) {
    ASSERT_EQ(rf_close(&file), RF_OK);
    static char big[2000];
    ASSERT_EQ(rf_open(&file, name.c_str(), big, sizeof big), RF_OK);
    static char text[3][900];
    FieldDesc wide[] = {{'S', 'S', 'D', 900, 1, text[0]}, {'S', 'N', 'N', 900, 0, text[1]},
                        {'E', 'N', 'N', 0, 0, nullptr}};
    for (int i = 0; i < 3; ++i) {
        std::memset(text[0], 0, sizeof text[0]);
        std::memset(text[1], 'a' + i, 800);
        text[1][800] = 0;
        text[0][0] = static_cast<char>('k' + i);
        ASSERT_EQ(rf_add(&file, wide), RF_OK);
    }
    EXPECT_EQ(records(RF_DATA_INDEX), (std::vector<int32_t>{1, 2, 3}));
    std::vector<int32_t> back;
    for (int16_t r = rf_step(&file, RF_DATA_INDEX, RF_LAST); r == RF_OK; r = rf_step(&file, RF_DATA_INDEX, RF_PREV))
        back.push_back(file.current_record);
    EXPECT_EQ(back, (std::vector<int32_t>{3, 2, 1}));
    ASSERT_EQ(rf_find(&file, 1, "l", 'S', RF_FIND_EQUAL), RF_OK);
    std::memset(text, 0, sizeof text);
    FieldDesc reader[] = {wide[0], {'S', 'N', 'N', 900, 0, text[2]}, wide[2]};
    ASSERT_EQ(rf_read(&file, reader), RF_OK);
    EXPECT_EQ(std::string(text[2]), std::string(800, 'b'));
}

// A file whose block numbers run out refuses the add that would need one more, with the block-limit
// status, whichever store meets the limit (a key's leaf or the image's), and keeps every earlier
// record and nothing of the refused one.
TEST_F(Records, AFullFileRefusesTheAddWithTheBlockLimitStatus) {
    for (const int note_length : {0, 39}) {
        SCOPED_TRACE(note_length);
        rf_close(&file);
        std::remove(name.c_str());
        create();
        ASSERT_EQ(rf_close(&file), RF_OK);
        // Hand the file the last few block numbers: the blocks before them are never reached.
        FILE* f = std::fopen(name.c_str(), "r+b");
        ASSERT_NE(f, nullptr);
        uint8_t bytes[HEADER_SIZE];
        ASSERT_EQ(std::fread(bytes, 1, sizeof bytes, f), sizeof bytes);
        FileHeader h{};
        ASSERT_TRUE(hdr_decode(bytes, &h));
        h.next_free_block = MAX_BLOCK_NUMBER - 8;
        h.block_extent = static_cast<int16_t>(h.next_free_block + 2);
        hdr_encode(h, bytes);
        std::fseek(f, 0, SEEK_SET);
        ASSERT_EQ(std::fwrite(bytes, 1, sizeof bytes, f), sizeof bytes);
        std::fclose(f);
        ASSERT_EQ(::truncate(name.c_str(), (int64_t{h.block_extent} + 1) * BLOCK_SIZE), 0);
        ASSERT_EQ(rf_open(&file, name.c_str(), work, sizeof work), RF_OK);

        const std::string note(static_cast<size_t>(note_length), 'n');
        int added = 0;
        int16_t r = RF_OK;
        char code[12];
        while (added < 2000) {
            std::snprintf(code, sizeof code, "c%05d", added);
            r = add(code, "name", note.c_str());
            if (r != RF_OK) break;
            ++added;
        }
        EXPECT_EQ(r, RF_NO_BLOCKS);
        EXPECT_GT(added, 10);
        EXPECT_EQ(add(code, "name", note.c_str()), RF_NO_BLOCKS);  // and again, nothing else
        EXPECT_EQ(walk(1).size(), static_cast<size_t>(added));
        EXPECT_EQ(walk(2).size(), static_cast<size_t>(added));
        EXPECT_EQ(records(RF_DATA_INDEX).size(), static_cast<size_t>(added));
        EXPECT_EQ(rf_find(&file, 1, code, 'S', RF_FIND_EQUAL), RF_NOT_FOUND);
        ASSERT_EQ(rf_close(&file), RF_OK);
        ASSERT_EQ(rf_open(&file, name.c_str(), work, sizeof work), RF_OK);
        EXPECT_EQ(walk(1).size(), static_cast<size_t>(added));
    }
}
