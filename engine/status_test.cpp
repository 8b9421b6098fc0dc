/*
 * Checks that rf_status_name turns each status number in a table into its exact name, and that two
 * numbers outside the table give RF_UNKNOWN.
 */
#include <gtest/gtest.h>

#include "engine/rf.h"

// The numbers are shown to the user, so each name must keep its value.
TEST(Status, NamesAndValues) {
    // The numbers are written out instead of using the engine's constants, so renumbering a status
    // fails here.
    const struct { int16_t value; const char* name; } table[] = {
        {0, "RF_OK"}, {2, "RF_FOUND_GREATER"}, {3, "RF_FOUND_LESSER"}, {-1, "RF_NOT_FOUND"},
        {-2, "RF_BAD_ARGUMENT"}, {-3, "RF_NOT_OPEN"}, {-4, "RF_IO_ERROR"}, {-5, "RF_BAD_HEADER"},
        {-7, "RF_SEEK_ERROR"}, {-8, "RF_SHORT_WRITE"}, {-9, "RF_SHORT_READ"}, {-12, "RF_PIECE_GAP"},
        {-16, "RF_NO_CURRENT"}, {-18, "RF_NO_DATA"}, {-20, "RF_DICT_MISMATCH"},
        {-21, "RF_BAD_CHECKSUM"}, {-22, "RF_BAD_DATA_TYPE"}, {-23, "RF_BAD_KEY_TYPE"},
        {-24, "RF_BAD_DUP_RULE"}, {-25, "RF_BAD_LENGTH"}, {-26, "RF_STRING_TOO_LONG"},
        {-27, "RF_BAD_KEY_NUMBER"}, {-28, "RF_RECORD_TOO_LONG"}, {-29, "RF_FILE_EXISTS"},
        {-30, "RF_TREE_DAMAGED"}, {-31, "RF_NO_BLOCKS"}, {-32, "RF_DISK_FULL"},
        {-33, "RF_NEEDS_RECOVERY"}, {-34, "RF_UNSAFE_JOURNAL"}, {-101, "RF_OPEN_LOCK_FAILED"},
        {-102, "RF_LOCK_FAILED"}, {-104, "RF_KEY_LOCKED"}, {-105, "RF_LOCKED_BY_SELF"},
        {-106, "RF_NOT_LOCKED"}, {-107, "RF_RECORD_LOCKED"}, {-108, "RF_SLOT_LOST"},
    };
    for (const auto& row : table) EXPECT_STREQ(rf_status_name(row.value), row.name) << row.value;
    // -6 lies between RF_BAD_HEADER (-5) and RF_SEEK_ERROR (-7), and 1 between RF_OK and
    // RF_FOUND_GREATER: gaps must not borrow a neighbour's name.
    EXPECT_STREQ(rf_status_name(-6), "RF_UNKNOWN");
    EXPECT_STREQ(rf_status_name(1), "RF_UNKNOWN");
}
