// Small catalogues for the statistics tests, made through the engine and left open.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "books/book_record.h"
#include "session/catalogue_file.h"
#include "session/grid.h"
#include "session/grid_fixture.h"
#include "shell/frame_fixture.h"

// Creates `name` with `books` and leaves it open in `file`.
inline void make_open_catalogue(RecordFile* file, char* work, const std::string& name,
                                const std::vector<TestBook>& books) {
    Build_Field_Table();
    make_catalogue(name.c_str(), books);
    ASSERT_EQ(rf_open(file, name.c_str(), work, BOOK_WORK_BUFFER_SIZE), RF_OK);
}

// Austen (two books), Brontë (one) and Dickens (three), in several publishers, subjects and places.
inline void make_authors_catalogue(RecordFile* file, char* work, const std::string& name) {
    make_open_catalogue(file, work, name,
                        {{"Persuasion", "Austen", "Jane", "Penguin", "Novel", "0250", "Shelf A"},
                         {"Great Expectations", "Dickens", "Charles", "Penguin", "Novel", "0500", "Shelf B"},
                         {"Emma", "Austen", "Jane", "Everyman", "", "0400", "Shelf A"},
                         {"Jane Eyre", "Bront\xEB", "Charlotte", "Collins", "Novel", "0300", "Shelf A"},
                         {"Bleak House", "Dickens", "Charles", "Penguin", "", "0900", "Attic"},
                         {"Hard Times", "Dickens", "Charles", "Everyman", "Essay", "0300", "Shelf B"}});
}

// The name of the running test with ".db": each test's catalogue of its own.
inline std::string test_catalogue_name() {
    return std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + ".db";
}

// A tally's side: the test's catalogue, made by the test in `file`, closed and removed after it.
class StatsTallyTest : public ::testing::Test {
protected:
    void SetUp() override {
        reset_program_state();
        name = test_catalogue_name();
    }
    void TearDown() override {
        reset_program_state();
        rf_close(&file);
        std::remove(name.c_str());
    }
    RecordFile file{};
    char work[BOOK_WORK_BUFFER_SIZE];
    std::string name;
};

// The shell's side of a statistics dialog: the program's start-up defaults and a catalogue open in
// the shell's handle, counted, as Open leaves it (the grid's window is not needed).
class StatsDialogTest : public FrameTest {
protected:
    void SetUp() override {
        FrameTest::SetUp();
        msgbox_set_auto_answer(true);
        Grid_Start_Defaults();
        name = test_catalogue_name();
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
