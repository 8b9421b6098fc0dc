// The start of the program as a user sees it: the About box first, then the main window with its
// menu and the Controls bar, the shortcut keys, and leaving through the Exit dialog.
#include <string>
#include <vector>

#include "features/about.h"
#include "shell/controls_bar.h"
#include "shell/dispatch.h"
#include "features/exit_dialog.h"
#include "shell/frame_fixture.h"

namespace {

struct AboutSeen {
    bool shown = false;
    std::string caption;
    bool main_window_visible = true;
    bool bar_existed = true;
    std::vector<DrawOp> drawn;
};

// Starts the program; the About box is looked at and closed with its OK button.
Window* start_and_close_about(AboutSeen* seen) {
    when_modal([seen](Window* dialog) {
        if (dialog == nullptr) return;
        seen->shown = true;
        char caption[100];
        get_window_text(dialog, caption, sizeof caption);
        seen->caption = caption;
        seen->main_window_visible = main_window != nullptr && is_window_visible(main_window);
        seen->bar_existed = controls_bar != nullptr;
        save_window_png(dialog, build_file("about_box.png").c_str());
        seen->drawn = draw_recording_stop();
        test_click(get_dlg_item(dialog, IDOK));
    });
    write_start_config();
    draw_recording_start();
    Window* window = Start_Program(SW_SHOWNORMAL);
    if (!seen->shown) draw_recording_stop();
    return window;
}

int count_images(const std::vector<DrawOp>& ops, DrawOp::Kind kind, int width, int height) {
    int n = 0;
    for (const DrawOp& op : ops) {
        if (op.kind == kind && op.x2 - op.x1 == width && op.y2 - op.y1 == height) ++n;
    }
    return n;
}

TEST_F(FrameTest, StartShowsTheAboutBoxFirstWithItsPicturesAndSound) {
    AboutSeen seen;
    Window* window = start_and_close_about(&seen);
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(seen.shown);
    EXPECT_EQ(seen.caption, "About VORANTE Software's SHELFLog");
    EXPECT_FALSE(seen.main_window_visible);
    EXPECT_FALSE(seen.bar_existed);

    // The icon at its own size, the two bitmaps stretched to their controls.
    const DialogTemplate* about = find_dialog_template("ABOUT");
    ASSERT_NE(about, nullptr);
    int bw = 0, bh = 0;
    dialog_base_units(*about, &bw, &bh);
    EXPECT_EQ(count_images(seen.drawn, DrawOp::IconImage, 32, 32), 1);
    EXPECT_EQ(count_images(seen.drawn, DrawOp::BitmapImage, (64 * bw + 2) / 4, (28 * bh + 4) / 8), 1);
    EXPECT_EQ(count_images(seen.drawn, DrawOp::BitmapImage, (100 * bw + 2) / 4, (87 * bh + 4) / 8), 1);

    // Once before the window exists, once by the About box.
    EXPECT_EQ(sounds_started(), (std::vector<std::string>{"vorante.wav", "vorante.wav"}));
    EXPECT_TRUE(msgbox_history().empty());
}

TEST_F(FrameTest, MainWindowHasTheWholeMenuAndFitsAroundTheBar) {
    AboutSeen seen;
    Window* window = start_and_close_about(&seen);
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(is_window_visible(window));
    char title[40];
    get_window_text(window, title, sizeof title);
    EXPECT_STREQ(title, "SHELFLog");

    const MenuResource* menu = find_menu("SHELFLOG");
    ASSERT_NE(menu, nullptr);
    const std::vector<BuiltMenuItem> built = window_menu(window);
    ASSERT_EQ(built.size(), static_cast<size_t>(menu->item_count));
    int top_level = 0;
    for (int i = 0; i < menu->item_count; ++i) {
        SCOPED_TRACE(menu->items[i].text);
        EXPECT_EQ(built[i].depth, menu->items[i].depth);
        EXPECT_EQ(built[i].flags, menu->items[i].flags);
        EXPECT_EQ(built[i].text, menu->items[i].text);
        EXPECT_EQ(built[i].command, menu->items[i].command);
        if (built[i].depth == 0) ++top_level;
    }
    EXPECT_EQ(top_level, 5);

    // The bar covers the client area exactly, from its top-left corner.
    ASSERT_NE(controls_bar, nullptr);
    EXPECT_TRUE(is_window_visible(controls_bar));
    const Rect client = get_client_rect(window);
    const Rect bar = get_window_rect(controls_bar);
    EXPECT_EQ(client.width(), bar.width());
    EXPECT_EQ(client.height(), bar.height());
    int bw = 0, bh = 0;
    dialog_base_units(*find_dialog_template("CONTROLS"), &bw, &bh);
    EXPECT_EQ(bar.width(), (319 * bw + 2) / 4);
    EXPECT_EQ(bar.height(), (229 * bh + 4) / 8);
    EXPECT_EQ(get_parent(controls_bar), window);

    save_window_png(window, build_file("main_window.png").c_str());
    EXPECT_TRUE(msgbox_history().empty());
}

// A window of our own that records the commands it receives, standing in as the main window.
std::vector<uintptr_t> received_commands;
intptr_t recording_proc(Window* window, uint32_t message, uintptr_t wparam, intptr_t lparam) {
    if (message == WM_COMMAND) received_commands.push_back(wparam);
    return def_window_proc(window, message, wparam, lparam);
}

TEST_F(FrameTest, ShortcutKeysGiveTheirCommands) {
    static const WindowClass recording{"FRAME_TEST_RECORDER", recording_proc, nullptr, nullptr};
    register_class(recording);
    main_window = create_window("FRAME_TEST_RECORDER", "keys", WS_OVERLAPPED | WS_CAPTION, 10, 10, 300, 200,
                                nullptr);
    ASSERT_NE(main_window, nullptr);
    shortcut_table = load_accelerators("SHELFLOG");
    ASSERT_NE(shortcut_table, nullptr);
    set_key_hook(Frame_Key_Hook);
    show_window(main_window, SW_SHOWNORMAL);
    set_active_window(main_window);
    set_focus(main_window);
    process_pending_messages();
    ASSERT_EQ(get_focus(), main_window);

    // The keys go to the window with the focus, as a user's would.
    received_commands.clear();
    test_key(nullptr, VK_INSERT);
    test_key(nullptr, 'M', KEYMOD_CONTROL);
    test_key(nullptr, VK_DELETE);
    test_key(nullptr, 'M');                          // without Ctrl: no shortcut
    test_key(nullptr, VK_INSERT, KEYMOD_SHIFT);      // modifiers must match exactly
    process_pending_messages();
    EXPECT_EQ(received_commands, (std::vector<uintptr_t>{4009, 4010, 4011}));
}

TEST_F(FrameTest, EveryMenuCommandIsClaimedAndOthersAreNot) {
    msgbox_set_auto_answer(true);
    common_dialogs_set_auto_cancel(true);   // the colour and font pickers
    const MenuResource* menu = find_menu("SHELFLOG");
    ASSERT_NE(menu, nullptr);
    int claimed = 0;
    for (int i = 0; i < menu->item_count; ++i) {
        const int command = menu->items[i].command;
        // Those with a modal dialog of their own are run in the tests of that dialog.
        if (command == 0 || command == 4000 || command == 4001 || command == 4008 || command == 4022 ||
            command == 4032 || command == 4033) {
            continue;
        }
        EXPECT_EQ(Dispatch_Command(nullptr, WM_COMMAND, command, 0), 1) << command;
        ++claimed;
    }
    EXPECT_EQ(claimed, 31);
    for (int other : {0, 1, 2, 3999, 4035, 10037, 10040, 10052}) {
        EXPECT_EQ(Dispatch_Command(nullptr, WM_COMMAND, other, 0), 0) << other;
    }
    win_help(nullptr, "shelflog.hlp", HELP_QUIT, nullptr);
    common_dialogs_set_auto_cancel(false);
}

// A command whose number the resources and the dispatcher spell differently would be claimed by
// nothing: every menu item and every shortcut key must reach an action.
TEST(Dispatch, EveryMenuItemAndShortcutReachesAnAction) {
    const MenuResource* menu = find_menu("SHELFLOG");
    ASSERT_NE(menu, nullptr);
    int items = 0;
    for (int i = 0; i < menu->item_count; ++i) {
        const MenuItem& item = menu->items[i];
        if (item.flags & (MENU_POPUP | MENU_SEPARATOR)) continue;
        EXPECT_TRUE(Command_Has_Action(static_cast<uintptr_t>(item.command))) << item.text << " " << item.command;
        ++items;
    }
    EXPECT_EQ(items, 37);
    const AcceleratorTable* keys = find_accelerators("SHELFLOG");
    ASSERT_NE(keys, nullptr);
    ASSERT_GT(keys->entry_count, 0);
    for (int i = 0; i < keys->entry_count; ++i) {
        EXPECT_TRUE(Command_Has_Action(static_cast<uintptr_t>(keys->entries[i].command))) << keys->entries[i].command;
    }
    for (uintptr_t other : {0u, 1u, 3999u, 4035u, 10037u, 10040u}) EXPECT_FALSE(Command_Has_Action(other)) << other;
}

TEST_F(FrameTest, HelpCommandsOpenTheirPagesAndExitClosesHelp) {
    AboutSeen seen;
    Window* window = start_and_close_about(&seen);
    ASSERT_NE(window, nullptr);
    const struct {
        int command;
        const char* page;
    } cases[] = {{4029, "contents.html"}, {4030, "keywords.html"}, {4031, "howtouse.html"}};
    for (const auto& c : cases) {
        ASSERT_TRUE(trigger_menu_command(window, c.command));
        process_pending_messages();
        EXPECT_TRUE(help_window_visible()) << c.command;
        EXPECT_EQ(help_window_page(), c.page) << c.command;
    }

    // The title bar's close asks first; Cancel keeps everything.
    when_modal([](Window* dialog) {
        if (dialog != nullptr) test_click(get_dlg_item(dialog, IDCANCEL));
    });
    test_close(window);
    process_pending_messages();
    EXPECT_TRUE(is_window(window));
    EXPECT_FALSE(quit_posted());
    EXPECT_TRUE(help_window_visible());

    // EXIT closes help, ends the program and the window.
    std::string exit_caption;
    when_modal([&exit_caption](Window* dialog) {
        if (dialog == nullptr) return;
        char caption[60];
        get_window_text(dialog, caption, sizeof caption);
        exit_caption = caption;
        test_click(get_dlg_item(dialog, IDC_EXIT));
    });
    test_close(window);
    process_pending_messages();
    EXPECT_EQ(exit_caption, "Exit SHELFLog");
    EXPECT_TRUE(quit_posted());
    EXPECT_FALSE(help_window_visible());
    EXPECT_FALSE(is_window(window));
    main_window = nullptr;
}

TEST_F(FrameTest, AboutMenuItemShowsTheBoxAgainAndItTakesMenuCommands) {
    AboutSeen seen;
    Window* window = start_and_close_about(&seen);
    ASSERT_NE(window, nullptr);
    sounds_clear();
    // A menu command given while the box is up is carried out all the same.
    bool shown = false;
    std::string help_page;
    when_modal([&](Window* dialog) {
        shown = dialog != nullptr;
        if (dialog == nullptr) return;
        EXPECT_EQ(send_message(dialog, WM_COMMAND, 4029, command_lparam(false, 0)), 1);
        help_page = help_window_page();
        test_key(dialog, VK_ESCAPE);
    });
    EXPECT_EQ(Dispatch_Command(window, WM_COMMAND, 4032, 0), 1);
    EXPECT_TRUE(shown);
    EXPECT_EQ(help_page, "contents.html");
    EXPECT_EQ(sounds_started(), std::vector<std::string>{"vorante.wav"});
}

}  // namespace
