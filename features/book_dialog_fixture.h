// What the book dialogs' tests share: the toolkit, a main window with its Controls bar, and the
// catalogue open in the shell's handle, filled and read back through the fixture books.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <unistd.h>
#include <vector>

#include "books/book_record.h"
#include "books/book_fixture.h"
#include "features/quick_search.h"
#include "platform/dos/dos.h"
#include "platform/win/testing.h"
#include "platform/win/win.h"
#include "session/catalogue_file.h"
#include "shell/controls_bar.h"
#include "session/dialogs.h"
#include "shell/frame.h"
#include "session/grid.h"
#include "shell/frame_fixture.h"

class BookDialogTest : public ::testing::Test {
protected:
    // One file per test process: ctest runs the tests side by side in one folder.
    inline static const std::string file_name = "books_test_" + std::to_string(getpid()) + ".db";
    inline static const char* const FILE_NAME = file_name.c_str();

    void SetUp() override {
        start_toolkit();
        reset_program_state();
        msgbox_set_auto_answer(true);   // a box no test answers cannot hang it
        Register_Frame_Handlers();
        remove_catalogue();
        ASSERT_EQ(rf_create(&catalogue, FILE_NAME, catalogue_work, CATALOGUE_WORK_SIZE), RF_OK);
        Remember_Catalogue(FILE_NAME);

        static const WindowClass plain{"BOOK_DIALOG_TEST_MAIN", def_window_proc, nullptr, nullptr};
        register_class(plain);
        main_window = create_window("BOOK_DIALOG_TEST_MAIN", "main", WS_OVERLAPPED | WS_CAPTION | WS_VSCROLL,
                                    0, 0, 640, 480, nullptr);
        ASSERT_NE(main_window, nullptr);
        show_window(main_window, SW_SHOWNORMAL);
        bar = Create_Controls_Bar(CONTROLS_TEMPLATE, BLD_MAINWINCONTROLSCLPROC);
        ASSERT_NE(bar, nullptr);
        process_pending_messages();
    }

    void TearDown() override {
        reset_program_state();
        remove_catalogue();
    }
    // The test's catalogue and the position file its close leaves beside it.
    static void remove_catalogue() {
        std::remove(FILE_NAME);
        std::remove((file_name + "-positions").c_str());
    }

    // Stores the books, recounts and sets the scroll range, as opening the catalogue would.
    void add_books(const std::vector<TestBook>& books) {
        for (const TestBook& b : books) ASSERT_GE(add_test_book(&catalogue, b), 0) << b.title;
        Count_Records();
        set_scroll_range(main_window, SB_VERT, 0, grid.count > 0 ? grid.count - 1 : 0, false);
        Compute_Layout();
    }

    // Every book of the file in the order of key `key`.
    static std::vector<TestBook> books_by(int16_t key = KEY_TITLE) { return read_books(&catalogue, key); }

    static std::vector<std::string> titles_by(int16_t key = KEY_TITLE) {
        std::vector<std::string> out;
        for (const TestBook& b : books_by(key)) out.push_back(b.title);
        return out;
    }

    static std::string item_text(const Window* dialog, int id) {
        char text[256];
        get_dlg_item_text(dialog, id, text, sizeof text);
        return text;
    }

    // Replaces an edit box's text by typing, as the user would.
    static void retype(Window* dialog, int id, const char* text) {
        Window* edit = get_dlg_item(dialog, id);
        set_focus(edit);
        edit_set_sel(dialog, id, 0, -1);
        test_key(edit, VK_BACK);
        test_type(edit, text);
    }

    // Runs `launch`, which must open no dialog that stays (a refusal, or a dialog ended while it is
    // set up); a message box it shows is answered with OK as a user would. A dialog left open is
    // ended (the test then fails). Returns what `launch` returned.
    static intptr_t expect_no_dialog(std::function<intptr_t()> launch) {
        bool fired = false, dialog_opened = false;
        when_modal([&](Window* dialog) {
            fired = true;
            if (dialog != nullptr) {
                dialog_opened = true;
                end_dialog(dialog, -2);
            } else {
                press_message_box_button(IDOK);
            }
        });
        msgbox_set_auto_answer(false);
        const intptr_t result = launch();
        // Nothing modal came: a box of our own takes the waiting watcher, so that it cannot act on
        // a later test's dialog.
        if (!fired) message_box(nullptr, "no dialog", "test", MB_OK);
        msgbox_set_auto_answer(true);
        // A box that closed uncovered the grid: its repaint comes now, not inside a later box.
        process_pending_messages();
        EXPECT_FALSE(dialog_opened);
        return result;
    }

    Window* bar = nullptr;
};
