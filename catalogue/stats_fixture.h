// A small catalogue file for the statistics tests, made through the engine as the Add dialog would.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <string>

#include "catalogue/book_record.h"
#include "shell/catalogue_file.h"
#include "shell/grid.h"
#include "shell/test_support.h"

struct FixtureBook {
    const char* title;
    const char* last;
    const char* first;
    const char* publisher;
    const char* subject;
    const char* pages;
    const char* location;
};

// Creates `name` with `books` and leaves it open in `file`.
inline void make_catalogue(RecordFile* file, char* work, const std::string& name,
                           std::initializer_list<FixtureBook> books) {
    std::remove(name.c_str());
    Build_Field_Table();
    ASSERT_EQ(rf_create(file, name.c_str(), work, BOOK_WORK_BUFFER_SIZE), RF_OK);
    for (const FixtureBook& b : books) {
        std::memset(&current_book, 0, sizeof current_book);
        std::snprintf(current_book.title, TITLE_SIZE, "%s", b.title);
        std::snprintf(current_book.author_last, AUTHOR_LAST_SIZE, "%s", b.last);
        std::snprintf(current_book.author_first, AUTHOR_FIRST_SIZE, "%s", b.first);
        std::snprintf(current_book.publisher, PUBLISHER_SIZE, "%s", b.publisher);
        std::snprintf(current_book.subject, SUBJECT_SIZE, "%s", b.subject);
        std::snprintf(current_book.pages, PAGES_SIZE, "%s", b.pages);
        std::snprintf(current_book.location, LOCATION_SIZE, "%s", b.location);
        Point_Fields_At(&current_book);
        ASSERT_EQ(rf_add(file, book_fields), RF_OK) << b.title;
    }
}

// Austen (two books), Brontë (one) and Dickens (three), in several publishers, subjects and places.
inline void make_authors_catalogue(RecordFile* file, char* work, const std::string& name) {
    make_catalogue(file, work, name,
                   {{"Persuasion", "Austen", "Jane", "Penguin", "Novel", "0250", "Shelf A"},
                    {"Great Expectations", "Dickens", "Charles", "Penguin", "Novel", "0500", "Shelf B"},
                    {"Emma", "Austen", "Jane", "Everyman", "", "0400", "Shelf A"},
                    {"Jane Eyre", "Bront\xEB", "Charlotte", "Collins", "Novel", "0300", "Shelf A"},
                    {"Bleak House", "Dickens", "Charles", "Penguin", "", "0900", "Attic"},
                    {"Hard Times", "Dickens", "Charles", "Everyman", "Essay", "0300", "Shelf B"}});
}

// The shell's side of a statistics dialog: the program's start-up defaults and a catalogue open in
// the shell's handle, counted, as Open leaves it (the grid's window is not needed).
class StatsDialogTest : public FrameTest {
protected:
    void SetUp() override {
        FrameTest::SetUp();
        msgbox_set_auto_answer(true);
        Grid_Start_Defaults();
        name = std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + ".db";
    }
    void TearDown() override {
        if (Catalogue_Handle_Open()) rf_close(&catalogue);
        Forget_Catalogue();
        Grid_Reset();
        std::remove(name.c_str());
        FrameTest::TearDown();
    }
    void open(void (*make)(RecordFile*, char*, const std::string&)) {
        make(&catalogue, catalogue_work, name);
        Remember_Catalogue(name.c_str());
        Count_Records();
    }
    std::string name;
};
