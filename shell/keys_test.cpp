// The keys of the main window as a user meets them: the grid's keys after every dialog, and the keys
// that edit the search box's text.
#include <unistd.h>

#include "features/about.h"
#include "features/add_dialog.h"
#include "features/catalogue_new.h"
#include "features/delete_dialog.h"
#include "features/exit_dialog.h"
#include "features/modify_dialog.h"
#include "features/view_as.h"
#include "session/grid_fixture.h"
#include "shell/controls_bar.h"

namespace {

int modify_opened = 0;
void count_modify(Window*) { ++modify_opened; }

intptr_t exit_launcher(Window* owner) { return Exit_Program(owner); }

// New with a name that cannot be created; the database error is answered Cancel.
intptr_t failed_new(Window* owner) {
    msgbox_queue_answer(IDCANCEL);
    when_modal([](Window* dialog) {
        set_dlg_item_text(dialog, IDC_NEW_NAME, "missing/new.db");
        test_click(get_dlg_item(dialog, IDC_NEW_CREATE));
    });
    return New_Catalogue(owner);
}

class KeysTest : public GridTest {
protected:
    void SetUp() override {
        GridTest::SetUp();
        open_six();
        modify_opened = 0;
        saved_modify = grid_modify_dialog;
    }
    void TearDown() override {
        grid_modify_dialog = saved_modify;
        GridTest::TearDown();
    }
    // Lets a watcher that saw no dialog run out, so that it cannot act on a later one.
    static void outlast_watchers() {
        for (int i = 0; i < 40; ++i) {
            process_pending_messages();
            usleep(10 * 1000);
        }
    }
    void (*saved_modify)(Window*) = nullptr;
};

TEST_F(KeysTest, DownAndEnterMoveTheGridAgainOnceADialogHasClosed) {
    struct Case {
        const char* name;
        intptr_t (*launch)(Window*);
        bool own_watcher;   // the launcher drives its dialog itself
    } const cases[] = {
        {"View By, Esc", View_As, false},        {"About, Esc", Show_About, false},
        {"New, Esc", New_Catalogue, false},      {"Open, Esc", Open_Catalogue, false},
        {"Exit, Esc", exit_launcher, false},     {"a failed New", failed_new, true},
        {"Add, Esc", Open_Add_Dialog, false},    {"Modify, Esc", Open_Modify_Dialog, false},
        {"Delete, Esc", Open_Delete_Dialog, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        grid_modify_dialog = saved_modify;
        if (!c.own_watcher) {
            when_modal([](Window* dialog) {
                if (dialog == nullptr) return;
                set_active_window(dialog);
                test_key(nullptr, VK_ESCAPE);
            });
        }
        c.launch(window);
        ASSERT_EQ(active_modal_dialog(), nullptr);
        ASSERT_STREQ(current_file, "six.db");
        // The user comes back to the main window, as the desktop gives it the keys again.
        set_active_window(window);
        process_pending_messages();

        grid.top = 0;
        grid.highlight = 0;
        test_key(nullptr, VK_DOWN);
        EXPECT_EQ(grid.highlight, 1) << "Down moves the highlight";
        grid_modify_dialog = count_modify;
        modify_opened = 0;
        test_key(nullptr, VK_RETURN);
        EXPECT_EQ(modify_opened, 1) << "Enter opens Modify";
    }
    EXPECT_EQ(books_in_catalogue(), 6);
}

TEST_F(KeysTest, DeleteBackspaceAndArrowsEditTheSearchBoxAndADeleteThatWouldRemoveNoTextIsTheCommand) {
    Window* search = get_dlg_item(controls_bar, IDC_BAR_SEARCH);
    set_focus(search);
    int dialogs = 0;
    when_modal([&dialogs](Window* dialog) {
        ++dialogs;
        if (dialog != nullptr) end_dialog(dialog, IDCANCEL);
    }, 300);
    test_type(search, "dune");
    test_key(search, VK_LEFT);
    test_key(search, VK_BACK);     // the n before the cursor
    test_key(search, VK_DELETE);   // the e after it
    test_key(search, VK_RIGHT);
    test_type(search, "x");
    outlast_watchers();
    char text[32];
    get_dlg_item_text(controls_bar, IDC_BAR_SEARCH, text, sizeof text);
    EXPECT_STREQ(text, "dux");
    EXPECT_EQ(dialogs, 0) << "no Delete box from the search box";
    EXPECT_EQ(books_in_catalogue(), 6);

    // Where Delete would remove no text it is the Delete command: on a button of the bar, in the
    // empty search box (where the focus is at the start) and after the last character typed.
    const struct {
        const char* name;
        int focus;
        const char* typed;
    } cases[] = {
        {"a button", IDC_BAR_ADD, ""},
        {"the empty search box", IDC_BAR_SEARCH, ""},
        {"the end of a search", IDC_BAR_SEARCH, "emma"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        set_active_window(window);   // back from the Delete box of the case before
        set_dlg_item_text(controls_bar, IDC_BAR_SEARCH, "");
        set_focus(get_dlg_item(controls_bar, c.focus));
        if (c.typed[0] != '\0') test_type(search, c.typed);
        std::string caption;
        when_modal([&caption](Window* dialog) {
            char title[96] = "";
            if (dialog != nullptr) get_window_text(dialog, title, sizeof title);
            caption = title;
            if (dialog != nullptr) end_dialog(dialog, IDCANCEL);
        });
        test_key(get_dlg_item(controls_bar, c.focus), VK_DELETE);
        EXPECT_EQ(caption, "VORANTE Software's SHELFLog DELETE box");
        EXPECT_EQ(books_in_catalogue(), 6);
    }
}

TEST_F(KeysTest, AltWithALetterInTheSearchBoxTypesNothingAndLeavesTheGridWhereItIs) {
    Window* search = get_dlg_item(controls_bar, IDC_BAR_SEARCH);
    set_active_window(window);
    set_focus(search);
    grid.top = 0;
    grid.highlight = 2;
    const int beeps = beep_count();
    test_key(search, 'Q', KEYMOD_ALT);
    test_key(search, 'W', KEYMOD_ALT);
    char text[32];
    get_dlg_item_text(controls_bar, IDC_BAR_SEARCH, text, sizeof text);
    EXPECT_STREQ(text, "");
    EXPECT_EQ(beep_count() - beeps, 2);
    EXPECT_EQ(grid.top, 0);
    EXPECT_EQ(grid.highlight, 2);
    // The keys that edit the box still do.
    test_type(search, "e");
    get_dlg_item_text(controls_bar, IDC_BAR_SEARCH, text, sizeof text);
    EXPECT_STREQ(text, "e");
}

}  // namespace
