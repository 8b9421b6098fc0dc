/*
 * Pins the field table to literal values and checks that re-aiming it moves locations only. Both
 * tests rebuild the shared table first, so neither depends on what ran before.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "books/book_record.h"

TEST(BookRecord, FieldTableIsTheFileFormat) {
    Build_Field_Table();
    // Plain numbers stand here instead of the header's constants, so a changed width fails the
    // test rather than moving both sides together. For example, pages must start at 41 + 16 + 16 +
    // 16 + 26 = 115.
    const struct { char data, key, dup; int16_t length; int8_t key_number; size_t offset; } table[] = {
        {'S', 'S', 'D', 41, 1, 0},   {'S', 'S', 'D', 16, 2, 41},  {'S', 'S', 'D', 16, 3, 57},
        {'S', 'S', 'D', 16, 4, 73},  {'S', 'S', 'D', 26, 5, 89},  {'S', 'S', 'D', 6, 6, 115},
        {'S', 'S', 'D', 26, 7, 121}, {'S', 'N', 'N', 176, 0, 147},
    };
    const char* base = reinterpret_cast<const char*>(&current_book);
    for (int i = 0; i < BOOK_FIELDS; ++i) {
        const FieldDesc& f = book_fields[i];
        EXPECT_EQ(f.data_type, table[i].data) << i;
        EXPECT_EQ(f.key_type, table[i].key) << i;
        EXPECT_EQ(f.dup_rule, table[i].dup) << i;
        EXPECT_EQ(f.length, table[i].length) << i;
        EXPECT_EQ(f.key_number, table[i].key_number) << i;
        EXPECT_EQ(static_cast<const char*>(f.location), base + table[i].offset) << i;
    }
    EXPECT_EQ(book_fields[BOOK_FIELDS].data_type, 'E');
    EXPECT_EQ(book_fields[KEY_AUTHOR_LAST - 1].location, current_book.author_last);
}

TEST(BookRecord, PointFieldsAtMovesOnlyTheLocations) {
    Build_Field_Table();
    BookRecord row;
    Point_Fields_At(&row);
    EXPECT_EQ(book_fields[0].location, row.title);
    EXPECT_EQ(book_fields[5].location, row.pages);
    EXPECT_EQ(book_fields[7].location, row.comments);
    EXPECT_EQ(book_fields[7].length, COMMENTS_SIZE);
    EXPECT_EQ(book_fields[6].key_number, KEY_LOCATION);
    // The table is global and `row` is local: without this step its locations would point into a
    // dead stack frame.
    Point_Fields_At(&current_book);
    EXPECT_EQ(book_fields[0].location, current_book.title);
}
