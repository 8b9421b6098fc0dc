/*
 * Counts the books that share each value of one key, and finds where a value's first book stands
 * in that key's order. Both walks read every record they visit into the shared current_book, so
 * its former content is lost. The tally hands finished text lines to a sink; Stats_Line_Value
 * takes the value back out of such a line, and Find_Value_Position can then look it up with a
 * fresh walk.
 */
#include "catalogue/field_stats.h"

#include <cstdio>
#include <cstring>

// The three lists run in parallel and must be reordered together: field 2 is headed Last and is 15
// wide. The field being counted stands first.
const FieldStats STATS_AUTHOR_LAST{
    4024, "AUTHOR_LAST_STATS", "Stat_Last", KEY_AUTHOR_LAST, "You have not Selected an Author Name",
    {2, 3, 1, 4, 5, 6, 7},
    {"Last", "First", "Title", "Pub.", "Subject", "Pages", "Location"},
    {15, 15, 40, 15, 25, 5, 25}};
const FieldStats STATS_AUTHOR_FIRST{
    4023, "AUTHOR_FIRST_STATS", "Stat_First", KEY_AUTHOR_FIRST, "You have not Selected an Author Name",
    {3, 2, 1, 4, 5, 6, 7},
    {"First", "Last", "Title", "Pub.", "Subject", "Pages", "Location"},
    {15, 15, 40, 15, 25, 5, 25}};
const FieldStats STATS_PUBLISHER{
    4025, "AUTHOR_PUBLISHER_STATS", "Stat_Publisher", KEY_PUBLISHER, "You have not Selected A Publisher",
    {4, 1, 3, 2, 5, 6, 7},
    {"Pub.", "Title", "First", "Last", "Subject", "Pages", "Location"},
    {15, 40, 15, 15, 25, 5, 25}};
const FieldStats STATS_SUBJECT{
    4026, "AUTHOR_SUBJECT_STATS", "Stat_Subject", KEY_SUBJECT, "You have not Selected a Subject",
    {5, 1, 3, 2, 4, 6, 7},
    {"Subject", "Title", "First", "Last", "Pub.", "Pages", "Location"},
    {25, 40, 15, 15, 15, 5, 25}};
const FieldStats STATS_LOCATION{
    4027, "AUTHOR_LOCATION_STATS", "Stat_Location", KEY_LOCATION, "You have not Selected a Location",
    {7, 1, 3, 2, 4, 5, 6},
    {"Location", "Title", "First", "Last", "Pub.", "Subject", "Pages"},
    {25, 40, 15, 15, 15, 25, 5}};

namespace {

// Keys count from 1 but fields from 0.
const char* key_field(int16_t key) { return Book_Field(&current_book, key - 1); }

void give_line(StatsLineSink sink, void* context, int32_t count, const char* value) {
    char line[STATS_LINE_SIZE];
    std::snprintf(line, sizeof line, "%05d %s", static_cast<int>(count), value);
    sink(context, line);
}

}  // namespace

StatsWalk Tally_Field_Stats(RecordFile* file, int16_t key, StatsLineSink sink, void* context) {
    Point_Fields_At(&current_book);
    if (rf_step(file, key, RF_FIRST) != RF_OK) return STATS_FIRST_STEP_FAILED;
    if (rf_read(file, book_fields) != RF_OK) return STATS_FIRST_READ_FAILED;

    char value[STATS_VALUE_SIZE];
    // A copy is needed because the next rf_read overwrites current_book.
    std::snprintf(value, sizeof value, "%s", key_field(key));
    int32_t count = 1;
    StatsWalk result = STATS_WALK_DONE;
    while (rf_step(file, key, RF_NEXT) == RF_OK) {
        if (rf_read(file, book_fields) != RF_OK) {
            result = STATS_NEXT_READ_FAILED;
            break;
        }
        // Key order puts equal values side by side, so comparing with the previous one is enough:
        // Austen, Austen, Dickens closes Austen with 2.
        if (std::strcmp(key_field(key), value) != 0) {
            give_line(sink, context, count, value);
            std::snprintf(value, sizeof value, "%s", key_field(key));
            count = 1;
        } else {
            ++count;
        }
    }
    // A line is given only when the value changes, so the last group is still open here. After a
    // failed read its count covers just the books read.
    give_line(sink, context, count, value);
    return result;
}

void Stats_Line_Value(const char* line, char (&value)[STATS_VALUE_SIZE]) {
    // The count is five digits, or more once a value has 100,000 books.
    const char* p = line;
    while (*p >= '0' && *p <= '9') ++p;
    // Only one blank is skipped, so a value that itself begins with a blank keeps it.
    if (*p == ' ') ++p;
    std::snprintf(value, sizeof value, "%s", p);
}

StatsWalk Find_Value_Position(RecordFile* file, int16_t key, const char* value, int32_t* position) {
    Point_Fields_At(&current_book);
    if (rf_step(file, key, RF_FIRST) != RF_OK) return STATS_FIRST_STEP_FAILED;
    if (rf_read(file, book_fields) != RF_OK) return STATS_FIRST_READ_FAILED;
    int32_t n = 0;
    while (std::strcmp(key_field(key), value) != 0) {
        if (rf_step(file, key, RF_NEXT) != RF_OK) return STATS_NEXT_STEP_FAILED;
        if (rf_read(file, book_fields) != RF_OK) return STATS_NEXT_READ_FAILED;
        ++n;
    }
    *position = n;
    return STATS_WALK_DONE;
}
