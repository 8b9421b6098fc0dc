// Main windows, menus, scroll bars, the message order of creation and destruction, posted
// messages, the quit, and the key order of the message loop.
#include <QApplication>
#include <QLineEdit>
#include <QScrollBar>
#include <QStyle>

#include "platform/win/internal.h"
#include "platform/win/testdata/fixture.h"

namespace {

// Main_Proc appends here for every window of both test classes and keeps no handle, so a test with
// two main windows can tell them apart only by message number. SetUp empties the list, and tests
// clear it again just before the step they measure.
std::vector<Seen> main_seen;
// Main_Proc and Bar_Proc write to the same list, which is what makes the relative order of parent
// and child messages visible.
std::vector<std::string> order;   // "main WM_DESTROY", "bar WM_NCDESTROY", ...
Window* created_in_wm_create = nullptr;
// Off by default, so that a test can post WM_USER without ending the loop.
bool quit_on_user = false;

const char* name_of(uint32_t m) {
    switch (m) {
        case WM_DESTROY: return "WM_DESTROY";
        case WM_NCDESTROY: return "WM_NCDESTROY";
        default: return "other";
    }
}

// Records first and handles afterwards: the default for WM_CLOSE destroys the window, which calls
// this procedure again with WM_DESTROY, and the list still shows the order of arrival.
// def_window_proc answers 0 to WM_CREATE, so the creation is not refused.
intptr_t Main_Proc(Window* w, uint32_t message, uintptr_t wparam, intptr_t lparam) {
    main_seen.push_back({message, wparam, lparam});
    if (message == WM_CREATE) created_in_wm_create = w;
    if (message == WM_DESTROY || message == WM_NCDESTROY) order.push_back(std::string("main ") + name_of(message));
    // The poster chooses the exit code through wparam: WM_USER with 3 makes run_message_loop
    // return 3.
    if (message == WM_USER && quit_on_user) post_quit_message(static_cast<int>(wparam));
    return def_window_proc(w, message, wparam, lparam);
}

// Answering 1 to WM_INITDIALOG lets the dialog give the focus to its first tab stop; all other
// messages get 0.
intptr_t Bar_Proc(Window*, uint32_t message, uintptr_t, intptr_t) {
    if (message == WM_DESTROY || message == WM_NCDESTROY) order.push_back(std::string("bar ") + name_of(message));
    return message == WM_INITDIALOG ? 1 : 0;
}

// The order of the entries is the tab order that a later test checks: 10028, 10025, 10024, 10026,
// with the text 105 passed over. Reordering the entries changes that test's expected list.
constexpr DialogItem bar_items[] = {
    {10028, ControlKind::Edit, "", 204, 0, 101, 12, CTL_KEEP_SELECTION},
    {10025, ControlKind::PushButton, "Delete", 147, 0, 26, 12, 0},
    {10024, ControlKind::PushButton, "Modify", 121, 0, 26, 12, 0},
    {105, ControlKind::Text, "Search...", 174, 2, 30, 10, 0},
    {10026, ControlKind::PushButton, "Add", 95, 0, 26, 12, 0},
};
// The closing 5 is the number of entries in bar_items and has to change with them.
constexpr DialogTemplate bar = {"BAR", "Controls", "", 0, 0, 0, 319, 229, DLG_CHILD, bar_items, 5};

// The modifiers here are ACC_* flags, while key messages carry KEYMOD_* flags;
// translate_accelerator has to relate the two.
constexpr Accelerator keys[] = {
    {VK_INSERT, 0, 4009}, {'M', ACC_CONTROL, 4010}, {VK_DELETE, 0, 4011},
};
constexpr AcceleratorTable key_table = {"KEYS", keys, 3};

// Base fixture: make() creates main windows and lists them in `made`, and TearDown destroys what
// is listed. Child dialogs need no entry, because they are destroyed along with their parent.
class WindowTest : public LayerTest {
protected:
    void SetUp() override {
        LayerTest::SetUp();
        // The recording variables are globals and outlive a test, so each test starts by resetting
        // them.
        main_seen.clear();
        order.clear();
        created_in_wm_create = nullptr;
        quit_on_user = false;
        // A class name can be registered only once, while SetUp runs for each test; the static
        // flag limits registration to the first run. It is set after both calls have succeeded.
        static bool registered = false;
        if (!registered) {
            ASSERT_TRUE(register_class({"TESTMAIN", Main_Proc, nullptr, nullptr}));
            ASSERT_TRUE(register_class({"TESTMENU", Main_Proc, nullptr, "SHELFLOG"}));
            registered = true;
        }
    }
    // The windows go before the base fixture is taken down, so their last messages are still
    // delivered while the layer is set up.
    void TearDown() override {
        for (Window* w : made) destroy_window(w);
        made.clear();
        LayerTest::TearDown();
    }
    // Returns a hidden window of 648 by 488 pixels, frame included, with both scroll bars. On
    // failure the result is null and nothing is listed, so the caller has to check it where that
    // matters.
    Window* make(const char* cls = "TESTMAIN") {
        Window* w = create_window(cls, "SHELFLog", WS_OVERLAPPED | WS_SYSMENU | WS_VSCROLL | WS_HSCROLL, 10, 10,
                                  648, 488, nullptr);
        if (w) made.push_back(w);
        return w;
    }
    std::vector<Window*> made;
};

// Returns copies in order of arrival, so the result stays valid when main_seen is cleared or grows
// afterwards.
std::vector<Seen> of_kind(uint32_t message) {
    std::vector<Seen> out;
    for (const Seen& s : main_seen) {
        if (s.message == message) out.push_back(s);
    }
    return out;
}

TEST_F(WindowTest, CreationRunsWmCreateFirstWithTheNewHandle) {
    // SetUp has already registered this name, so a second attempt must be refused.
    EXPECT_FALSE(register_class({"TESTMAIN", Main_Proc, nullptr, nullptr}));   // once per name
    EXPECT_EQ(create_window("NO SUCH CLASS", "x", 0, 0, 0, 10, 10, nullptr), nullptr);
    Window* w = make();
    ASSERT_NE(w, nullptr);
    ASSERT_FALSE(main_seen.empty());
    // SetUp emptied the list and the failed creation above has no procedure to call, so the front
    // entry is the first message this window received.
    EXPECT_EQ(main_seen.front().message, WM_CREATE);
    // The procedure got the same handle that create_window returned later, so it can already use
    // it while handling WM_CREATE.
    EXPECT_EQ(created_in_wm_create, w);
    char title[32];
    get_window_text(w, title, sizeof title);
    EXPECT_STREQ(title, "SHELFLog");
}

TEST_F(WindowTest, TheMenuIsBuiltItemForItemFromItsResourceAndSendsCommands) {
    const MenuResource* resource = find_menu("SHELFLOG");
    if (!resource) GTEST_SKIP() << "no program resources in this build";
    Window* w = make("TESTMENU");
    ASSERT_NE(w, nullptr);
    const std::vector<BuiltMenuItem> built = window_menu(w);
    ASSERT_EQ(built.size(), static_cast<size_t>(resource->item_count));
    for (int i = 0; i < resource->item_count; ++i) {
        const MenuItem& item = resource->items[i];
        EXPECT_EQ(built[i].depth, item.depth) << i;
        EXPECT_EQ(built[i].flags, item.flags) << i;
        // An item's text may be null in the resource; it is compared as an empty string.
        EXPECT_EQ(built[i].text, item.text ? item.text : "") << i;
        EXPECT_EQ(built[i].command, item.command) << i;
    }
    int command = 0;
    // Ends with the last item that has a nonzero command, so the test depends on no particular id
    // of the resource.
    for (const BuiltMenuItem& b : built) {
        if (b.command) command = b.command;
    }
    main_seen.clear();
    ASSERT_TRUE(trigger_menu_command(w, command));
    const auto commands = of_kind(WM_COMMAND);
    ASSERT_EQ(commands.size(), 1u);
    EXPECT_EQ(static_cast<int>(commands[0].wparam), command);
    EXPECT_FALSE(command_from_control(commands[0].lparam));
    // An id that matches no menu item is reported as false.
    EXPECT_FALSE(trigger_menu_command(w, 31999));
}

TEST_F(WindowTest, FromTheBarsEditAltWithAMenusLetterOpensItAndAnyOtherLetterTypesNothing) {
    if (!find_menu("SHELFLOG")) GTEST_SKIP() << "no program resources in this build";
    Window* w = make("TESTMENU");
    ASSERT_NE(w, nullptr);
    Window* child = create_dialog_indirect(bar, w, Bar_Proc);
    show_window(w, SW_SHOWNORMAL);
    // Activation arrives only with the next processing of events, so the events are drained before
    // the edit is given the focus.
    set_active_window(w);
    process_pending_messages();
    Window* edit = get_dlg_item(child, 10028);
    set_focus(edit);
    test_type(edit, "du");
    // The counter keeps running, so the checks use the difference: Alt+Q and Alt+W match no menu
    // and must add one beep each.
    const int beeps = beep_count();
    test_key(edit, 'Q', KEYMOD_ALT);
    test_key(edit, 'W', KEYMOD_ALT);
    char text[16];
    get_dlg_item_text(child, 10028, text, sizeof text);
    EXPECT_STREQ(text, "du");
    EXPECT_EQ(beep_count() - beeps, 2);

    test_key(edit, 'F', KEYMOD_ALT);   // "&File"
    // The pop-up may need several rounds of event processing to appear. The limit of 50 turns a
    // menu that never opens into a failed assertion instead of a hang.
    for (int i = 0; i < 50 && !QApplication::activePopupWidget(); ++i) process_pending_messages();
    QWidget* popup = QApplication::activePopupWidget();
    ASSERT_NE(popup, nullptr) << "Alt+F opens the File menu";
    popup->close();
    // Still 2: opening a menu with its letter must not beep.
    EXPECT_EQ(beep_count() - beeps, 2);
}

TEST_F(WindowTest, ClientAreaLeavesRoomForTheScrollBarsAndFollowsAMoveAtOnce) {
    Window* w = make();
    show_window(w, SW_SHOWNORMAL);
    process_pending_messages();
    // The style decides how thick a scroll bar is, so the value is asked for instead of being
    // written as a fixed number.
    const int extent = QApplication::style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    // The frame's own border, whatever the platform draws around a window.
    const int frame_w = w->widget->frameGeometry().width() - w->widget->width();
    const int frame_h = w->widget->frameGeometry().height() - w->widget->height();
    const Rect outer = get_window_rect(w);
    Rect client = get_client_rect(w);
    // The vertical bar takes its thickness from the width, the horizontal one from the height.
    // With no frame and bars of 16 pixels, a window 648 wide has a client area 632 wide.
    EXPECT_EQ(client.width(), outer.width() - frame_w - extent);
    EXPECT_EQ(client.height(), outer.height() - frame_h - extent);
    // No events are processed between this call and the checks, so the new layout must be in place
    // when move_window returns. The sizes passed are those of the whole window, which is why the
    // frame is subtracted again below.
    move_window(w, 20, 30, outer.width() + 50, outer.height() + 40, true);
    client = get_client_rect(w);
    EXPECT_EQ(client.width(), outer.width() + 50 - frame_w - extent);
    EXPECT_EQ(client.height(), outer.height() + 40 - frame_h - extent);
    EXPECT_EQ(get_window_rect(w).width(), outer.width() + 50);
    EXPECT_EQ(get_window_rect(w).left, 20);
    EXPECT_EQ(get_window_rect(w).top, 30);
}

// A top-level asked for at (x, y) has its outer frame's corner there, so the client area sits in
// by the frame's left and top widths (a title bar above the screen's top edge otherwise).
TEST(FramePlacement, TheClientAreaSitsInsideTheFrameAtTheAskedCorner) {
    struct Case { int x, y; QMargins frame; QPoint client; };
    // QMargins takes left, top, right, bottom, and only the first two matter here. In the first
    // case -4 + 1 = -3 and -4 + 20 = 16.
    const Case cases[] = {
        {-4, -4, QMargins(1, 20, 1, 5), QPoint(-3, 16)},   // main window's corner just off screen
        {100, 50, QMargins(4, 24, 4, 4), QPoint(104, 74)},
        {-4, -4, QMargins(), QPoint(-4, -4)},                // undecorated: client is the window
    };
    for (const Case& c : cases) {
        EXPECT_EQ(client_origin_for_frame(c.x, c.y, c.frame), c.client) << c.x << "," << c.y;
    }
}

TEST_F(WindowTest, ScrollBarActionsArriveAsCodesAndTheProgramOwnsThePosition) {
    Window* w = make();
    show_window(w, SW_SHOWNORMAL);
    set_scroll_range(w, SB_VERT, 0, 9, false);
    set_scroll_pos(w, SB_VERT, 3, true);
    main_seen.clear();
    test_scroll(w, SB_VERT, SB_LINEDOWN);
    test_scroll(w, SB_VERT, SB_PAGEUP);
    test_scroll(w, SB_VERT, SB_THUMBPOSITION, 7);
    std::vector<std::pair<uintptr_t, int>> codes;
    // Pairs each code with the low word of lparam, which holds the thumb position for the
    // SB_THUMB* codes.
    for (const Seen& s : of_kind(WM_VSCROLL)) codes.emplace_back(s.wparam, static_cast<int>(s.lparam & 0xFFFF));
    // Every action closes with SB_ENDSCROLL. A thumb move reports SB_THUMBTRACK and then
    // SB_THUMBPOSITION, both with 7; the other codes carry 0.
    const std::vector<std::pair<uintptr_t, int>> expected = {
        {SB_LINEDOWN, 0}, {SB_ENDSCROLL, 0}, {SB_PAGEUP, 0}, {SB_ENDSCROLL, 0},
        {SB_THUMBTRACK, 7}, {SB_THUMBPOSITION, 7}, {SB_ENDSCROLL, 0},
    };
    EXPECT_EQ(codes, expected);
    // Nobody set the position: it stays where the program put it.
    EXPECT_EQ(get_scroll_pos(w, SB_VERT), 3);
    // Positions are kept within the range; a range of one value leaves the bar without use.
    EXPECT_EQ(set_scroll_pos(w, SB_VERT, 40, true), 3);
    // The requested 40 lies beyond the range 0 to 9 and is cut to 9, while the call itself
    // returned the previous position, 3.
    EXPECT_EQ(get_scroll_pos(w, SB_VERT), 9);
    set_scroll_range(w, SB_HORZ, 0, 0, false);
    EXPECT_FALSE(w->bars[SB_HORZ]->isEnabled());
    // Starting at -1 shows that both values are really written. The range read is the vertical
    // one, which the change to the horizontal bar must leave alone.
    int lo = -1, hi = -1;
    get_scroll_range(w, SB_VERT, &lo, &hi);
    EXPECT_EQ(lo, 0);
    EXPECT_EQ(hi, 9);
}

TEST_F(WindowTest, DestroyTellsTheParentFirstAndEndsWithItsNcDestroy) {
    Window* w = make();
    Window* child = create_dialog_indirect(bar, w, Bar_Proc);
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(get_parent(child), w);
    destroy_window(w);
    // The window is already gone, so it is taken off the list that TearDown destroys.
    made.clear();
    // The parent's pair encloses the child's: the parent hears WM_DESTROY while its child still
    // exists, and WM_NCDESTROY only after the child is finished.
    EXPECT_EQ(order, (std::vector<std::string>{"main WM_DESTROY", "bar WM_DESTROY", "bar WM_NCDESTROY",
                                               "main WM_NCDESTROY"}));
    EXPECT_FALSE(is_window(w));
    EXPECT_FALSE(is_window(child));
}

TEST_F(WindowTest, TheCloseButtonSendsWmCloseWhoseDefaultDestroysTheWindow) {
    Window* w = make();
    show_window(w, SW_SHOWNORMAL);
    // Nothing in Main_Proc reacts to WM_CLOSE, so the destruction checked below comes from
    // def_window_proc.
    test_close(w);
    EXPECT_FALSE(of_kind(WM_CLOSE).empty());
    EXPECT_FALSE(is_window(w));
    made.clear();
}

TEST_F(WindowTest, PostedMessagesArriveLaterInOrderAndNotAfterDestruction) {
    Window* w = make();
    Window* gone = make();
    main_seen.clear();
    post_message(w, WM_USER + 1, 1, 0);
    post_message(gone, WM_USER + 9, 0, 0);
    post_message(w, WM_USER + 2, 2, 0);
    destroy_window(gone);
    // Destroying `gone` added its own messages to the shared list. Clearing here also means that a
    // post delivered at once, instead of from the loop, would be missing from the final
    // comparison.
    main_seen.clear();
    EXPECT_FALSE(post_message(gone, WM_USER, 0, 0));
    process_pending_messages();
    std::vector<uint32_t> got;
    for (const Seen& s : main_seen) got.push_back(s.message);
    // WM_USER + 9 was queued between these two and is dropped because its window was destroyed
    // before delivery.
    EXPECT_EQ(got, (std::vector<uint32_t>{WM_USER + 1, WM_USER + 2}));
}

TEST_F(WindowTest, TheLoopReturnsTheQuitCodeAndTheQuitEndsARunningDialog) {
    Window* w = make();
    quit_on_user = true;
    post_message(w, WM_USER, 3, 0);
    EXPECT_EQ(run_message_loop(), 3);
    // The first quit code is kept until it is reset; without this the later quit with 4 would
    // still report 3.
    reset_quit();

    // A quit from inside a modal dialog ends the dialog, then the loop around it.
    when_modal([w](Window*) { post_message(w, WM_USER, 4, 0); });
    // The message posted from inside the dialog is delivered by the dialog's own loop. Main_Proc
    // then posts the quit with 4, which ends the dialog with result 0.
    const intptr_t result = dialog_box_indirect(bar, w, Bar_Proc);
    EXPECT_EQ(result, 0);
    EXPECT_TRUE(quit_posted());
    // The quit outlasts the dialog, so the outer loop still returns its code.
    EXPECT_EQ(run_message_loop(), 4);
}

std::vector<Seen> bar_mouse;
intptr_t Mouse_Bar_Proc(Window*, uint32_t message, uintptr_t wparam, intptr_t lparam) {
    // The range test relies on the mouse messages being consecutive in the enum, from
    // WM_LBUTTONDOWN to WM_RBUTTONDBLCLK. A new message placed between them would be recorded too.
    if (message >= WM_LBUTTONDOWN && message <= WM_RBUTTONDBLCLK) bar_mouse.push_back({message, wparam, lparam});
    return message == WM_INITDIALOG ? 1 : 0;
}

TEST_F(WindowTest, MouseClicksReachTheBarWithTheirClientPoint) {
    Window* w = make();
    Window* child = create_dialog_indirect(bar, w, Mouse_Bar_Proc);
    show_window(w, SW_SHOWNORMAL);
    process_pending_messages();
    struct Case {
        bool right, twice;
        std::vector<uint32_t> messages;
    };
    // In a double click the second press arrives as the DBLCLK message in place of another DOWN.
    // The right button has no message for its release, so its list holds presses only.
    const Case cases[] = {
        {false, false, {WM_LBUTTONDOWN, WM_LBUTTONUP}},
        {false, true, {WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK, WM_LBUTTONUP}},
        {true, true, {WM_RBUTTONDOWN, WM_RBUTTONDBLCLK}},
    };
    for (const Case& c : cases) {
        bar_mouse.clear();
        test_click_at(child, 40, 77, c.right, c.twice);
        std::vector<uint32_t> got;
        for (const Seen& s : bar_mouse) {
            got.push_back(s.message);
            // Checked for each message of the click, so the second press and the releases must
            // carry the same client point as the first press.
            EXPECT_EQ(mouse_x(s.lparam), 40);
            EXPECT_EQ(mouse_y(s.lparam), 77);
        }
        EXPECT_EQ(got, c.messages) << c.right << c.twice;
    }
}

// The key hook: it sees a key before the focused control, and not while a modal dialog runs.
std::vector<uintptr_t> hooked;
// Keeps A and Down and lets other keys through. wparam holds a key code and not a character, so
// 'A' stands for the key with or without Shift.
bool Hook(const Message& m) {
    hooked.push_back(m.wparam);
    return m.wparam == 'A' || m.wparam == VK_DOWN;
}

TEST_F(WindowTest, TheKeyHookSeesKeysBeforeTheFocusedEditAndCanKeepThem) {
    Window* w = make();
    Window* child = create_dialog_indirect(bar, w, Bar_Proc);
    show_window(w, SW_SHOWNORMAL);
    hooked.clear();
    set_key_hook(Hook);
    Window* edit = get_dlg_item(child, 10028);
    set_focus(edit);
    test_type(edit, "abAB");
    test_key(edit, VK_DOWN);
    char text[16];
    get_dlg_item_text(child, 10028, text, sizeof text);
    EXPECT_STREQ(text, "bB");   // the hook kept the A key, with or without Shift
    // The hook sees the keys it passes on as well as those it keeps, so both B presses are listed
    // although they reached the edit.
    EXPECT_EQ(hooked, (std::vector<uintptr_t>{'A', 'B', 'A', 'B', VK_DOWN}));

    hooked.clear();
    // Runs while the modal dialog is open: it presses a key the hook would otherwise keep, then
    // ends the dialog so that dialog_box_indirect returns.
    when_modal([](Window* dlg) {
        test_key(get_dlg_item(dlg, 10028), 'A');
        end_dialog(dlg, 1);
    });
    constexpr DialogTemplate modal_bar = {"MODAL", "Modal", "", 0, 0, 0, 319, 40, DLG_CAPTION, bar_items, 5};
    dialog_box_indirect(modal_bar, w, Bar_Proc);
    EXPECT_TRUE(hooked.empty());
}

TEST_F(WindowTest, AcceleratorsMatchKeyAndModifiersExactly) {
    Window* w = make();
    struct Case {
        uint16_t vk;
        uint32_t mods;
        int command;   // 0: not an accelerator
    };
    // The last four cases must not match: an extra modifier counts against an entry just as a
    // missing one does, so Ctrl+Shift+M is not Ctrl+M.
    const Case cases[] = {
        {VK_INSERT, 0, 4009}, {'M', KEYMOD_CONTROL, 4010}, {VK_DELETE, 0, 4011},
        {'M', 0, 0}, {'M', KEYMOD_CONTROL | KEYMOD_SHIFT, 0}, {VK_INSERT, KEYMOD_SHIFT, 0}, {VK_HOME, 0, 0},
    };
    for (const Case& c : cases) {
        main_seen.clear();
        // The message is built by hand and passed in directly. WM_COMMAND is sent and not posted,
        // so it can be checked without processing events.
        const bool taken = translate_accelerator(w, &key_table, {w, WM_KEYDOWN, c.vk, static_cast<intptr_t>(c.mods)});
        EXPECT_EQ(taken, c.command != 0) << c.vk << "/" << c.mods;
        const auto commands = of_kind(WM_COMMAND);
        if (c.command) {
            ASSERT_EQ(commands.size(), 1u);
            EXPECT_EQ(static_cast<int>(commands[0].wparam), c.command);
            // An accelerator's lparam is command_lparam(false, 1), or 0x10000: the code 1 sits in
            // the high word, and the low word that marks a control is 0.
            EXPECT_FALSE(command_from_control(commands[0].lparam));
        } else {
            EXPECT_TRUE(commands.empty());
        }
    }
}

// The order of the message loop as the program builds it on the hook: grid keys, then
// accelerators, then the bar's tabbing.
Window* loop_main = nullptr;
// A KeyHook is a plain function pointer without a context argument, so the hook finds its windows
// through globals.
Window* loop_bar = nullptr;
std::vector<std::string> loop_steps;
// The first stage that takes a key ends the chain and logs its name. Returning false leaves the
// key to the focused control.
bool Loop_Order(const Message& m) {
    if (m.wparam == VK_DOWN) {
        loop_steps.push_back("grid");
        return true;
    }
    if (translate_accelerator(loop_main, &key_table, m)) {
        loop_steps.push_back("accelerator");
        return true;
    }
    if (is_dialog_message(loop_bar, m)) {
        loop_steps.push_back("bar");
        return true;
    }
    return false;
}

TEST_F(WindowTest, TabInTheBarMovesBetweenItsButtonsAndEditInTemplateOrder) {
    loop_main = make();
    loop_bar = create_dialog_indirect(bar, loop_main, Bar_Proc);
    show_window(loop_main, SW_SHOWNORMAL);
    process_pending_messages();
    loop_steps.clear();
    set_key_hook(Loop_Order);
    set_focus(get_dlg_item(loop_bar, 10028));
    std::vector<int> visited;
    for (int i = 0; i < 4; ++i) {
        // No window is named, because the key has to reach whichever control the previous Tab
        // moved the focus to.
        test_key(nullptr, VK_TAB);
        visited.push_back(get_dlg_ctrl_id(get_focus()));
    }
    test_key(nullptr, VK_TAB, KEYMOD_SHIFT);
    visited.push_back(get_dlg_ctrl_id(get_focus()));
    // Starting from 10028, three Tabs visit 10025, 10024 and 10026, skipping the text 105; the
    // fourth wraps round to 10028. Shift+Tab then wraps backwards to 10026.
    EXPECT_EQ(visited, (std::vector<int>{10025, 10024, 10026, 10028, 10026}));
    // Focus given to the bar goes back to the control that had it.
    set_focus(loop_main);
    set_focus(loop_bar);
    EXPECT_EQ(get_dlg_ctrl_id(get_focus()), 10026);
    main_seen.clear();
    test_key(nullptr, VK_INSERT);
    test_key(nullptr, VK_DOWN);
    EXPECT_EQ(loop_steps.back(), "grid");
    // The Tabs before have logged their own steps, so only the last two entries belong to Insert
    // and Down.
    EXPECT_EQ(loop_steps[loop_steps.size() - 2], "accelerator");
    // Insert alone gives a command; Down was taken by the first stage and never reached the
    // accelerator table.
    EXPECT_EQ(of_kind(WM_COMMAND).size(), 1u);
}

}  // namespace

// ---- What closing or hiding a window uncovers, the wheel and the size.
namespace {

std::vector<PaintInfo> bar_paints;

// Records the area and erase flag of each paint. Answering 1 marks WM_PAINT as handled here.
intptr_t Paint_Bar_Proc(Window* w, uint32_t message, uintptr_t, intptr_t) {
    if (message == WM_INITDIALOG) return 1;
    if (message != WM_PAINT) return 0;
    PaintInfo info;
    // begin_paint is evaluated first, as an argument of end_paint, and fills `info` before it is
    // stored.
    end_paint(w, begin_paint(w, &info));
    bar_paints.push_back(info);
    return 1;
}

intptr_t Plain_Dialog_Proc(Window*, uint32_t message, uintptr_t, intptr_t) { return message == WM_INITDIALOG ? 1 : 0; }

// Adds a visible main window with the bar as its child. The bar's procedure logs paints, so a test
// can measure what another window's closing uncovers.
class UncoverTest : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        main = make();
        ASSERT_NE(main, nullptr);
        child = create_dialog_indirect(bar, main, Paint_Bar_Proc);
        ASSERT_NE(child, nullptr);
        show_window(main, SW_SHOWNORMAL);
        // Showing the window makes the bar paint for the first time. Those paints are drained and
        // forgotten, so later entries come from the test's own steps.
        process_pending_messages();
        bar_paints.clear();
    }
    // The bar's rectangle that a top-level widget's frame covers, in the bar's pixels.
    Rect covered_by(const QWidget* top) const {
        // The frame geometry includes the title bar and borders, which cover the bar as much as
        // the dialog's content does.
        const QRect frame = top->frameGeometry();
        const QPoint at = child->canvas->mapFromGlobal(frame.topLeft());
        const QRect part = QRect(at, frame.size()) & child->canvas->rect();
        // QRect::right() and bottom() name the last pixel inside, while Rect's edges lie one past
        // it: pixels 10 to 19 give a right edge of 20.
        return {part.left(), part.top(), part.right() + 1, part.bottom() + 1};
    }
    Window* main = nullptr;
    Window* child = nullptr;
};

TEST_F(UncoverTest, AClosingDialogOrMessageBoxHasTheWindowsBeneathPaintWhatItCovered) {
    constexpr DialogTemplate over = {"OVER", "Over", "", 0, 20, 10, 80, 40, DLG_CAPTION, nullptr, 0};
    Rect covered{};
    when_modal([&](Window* dlg) {
        // Measured while the dialog is still open, as its frame can't be asked for once it has
        // closed.
        covered = covered_by(dlg->widget);
        end_dialog(dlg, 1);
    });
    dialog_box_indirect(over, main, Plain_Dialog_Proc);
    process_pending_messages();
    ASSERT_EQ(bar_paints.size(), 1u);
    EXPECT_TRUE(bar_paints[0].erase);
    // Makes sure the dialog really lay over the bar; with an empty rectangle the edge comparisons
    // would prove little.
    EXPECT_GT(covered.width(), 0);
    EXPECT_EQ(bar_paints[0].paint.left, covered.left);
    EXPECT_EQ(bar_paints[0].paint.top, covered.top);
    EXPECT_EQ(bar_paints[0].paint.right, covered.right);
    EXPECT_EQ(bar_paints[0].paint.bottom, covered.bottom);

    // A real message box, and a modeless dialog that is hidden, do the same.
    bar_paints.clear();
    // With automatic answers on, no real box would cover the bar. The callback set next presses
    // the button instead.
    msgbox_set_auto_answer(false);
    when_modal([](Window*) { press_message_box_button(IDOK); });
    message_box(main, "Exit?", "Exit", MB_OK);
    process_pending_messages();
    EXPECT_EQ(bar_paints.size(), 1u);
    bar_paints.clear();
    Window* modeless = create_dialog_indirect(over, main, Plain_Dialog_Proc);
    process_pending_messages();
    show_window(modeless, SW_HIDE);
    process_pending_messages();
    // The list was cleared before the dialog was created, so a count of 1 also shows that its
    // appearing cost the bar no paint.
    EXPECT_EQ(bar_paints.size(), 1u);
    destroy_window(modeless);
}

TEST_F(UncoverTest, OnlyWhatTheClosedWindowCoveredAndNoWindowAboveStillCoversIsPainted) {
    // Beside the main window: nothing of it was covered.
    const Rect outer = get_window_rect(main);
    constexpr DialogTemplate aside = {"ASIDE", "Aside", "", 0, 0, 0, 40, 20, DLG_CAPTION, nullptr, 0};
    Window* far = create_dialog_indirect(aside, main, Plain_Dialog_Proc);
    ASSERT_NE(far, nullptr);
    // 50 pixels beyond the main window's bottom right corner, so the two can't overlap.
    far->widget->move(outer.right + 50, outer.bottom + 50);
    process_pending_messages();
    bar_paints.clear();
    destroy_window(far);
    process_pending_messages();
    EXPECT_TRUE(bar_paints.empty());

    // A box over a dialog over the bar: the bar repaints only the box's part outside the dialog.
    constexpr DialogTemplate big = {"BIG", "Big", "", 0, 0, 0, 300, 200, DLG_CAPTION, nullptr, 0};
    Window* under = create_dialog_indirect(big, main, Plain_Dialog_Proc);
    ASSERT_NE(under, nullptr);
    process_pending_messages();
    Window* small = create_dialog_indirect(aside, under, Plain_Dialog_Proc);
    ASSERT_NE(small, nullptr);
    // Set 10 pixels inside the larger dialog's frame, so the small box lies wholly over that
    // dialog and closing it uncovers none of the bar.
    small->widget->move(under->widget->frameGeometry().topLeft() + QPoint(10, 10));
    process_pending_messages();
    bar_paints.clear();
    destroy_window(small);
    process_pending_messages();
    EXPECT_TRUE(bar_paints.empty()) << "the dialog beneath it still covers the bar there";
    destroy_window(under);
}

TEST_F(UncoverTest, TheWheelScrollsThreeLinesPerNotchOverTheClientAreaOrTheBar) {
    // A range of more than one value is needed, since min == max would leave the bar disabled.
    set_scroll_range(main, SB_VERT, 0, 99, false);
    struct Case {
        const char* name;
        std::vector<int> angles;
        bool on_bar;
        int ups, downs;
    } const cases[] = {
        {"one notch away from the user", {120}, false, 3, 0},
        {"two notches towards the user", {-240}, false, 0, 6},
        {"half notches add up", {60, 60}, false, 3, 0},
        {"over the scroll bar itself", {-120}, true, 0, 3},
    };
    for (const Case& c : cases) {
        main_seen.clear();
        // An angle of 120 is one notch, or three lines. -240 therefore gives six SB_LINEDOWN, and
        // two turns of 60 add up to three SB_LINEUP. Turns over the child must still arrive at the
        // main window.
        for (int angle : c.angles) test_wheel(c.on_bar ? main : child, 40, 80, angle, c.on_bar);
        int ups = 0, downs = 0, ends = 0;
        for (const Seen& s : of_kind(WM_VSCROLL)) {
            ups += s.wparam == SB_LINEUP;
            downs += s.wparam == SB_LINEDOWN;
            ends += s.wparam == SB_ENDSCROLL;
        }
        EXPECT_EQ(ups, c.ups) << c.name;
        EXPECT_EQ(downs, c.downs) << c.name;
        // One per case: two notches in one event share a single SB_ENDSCROLL, and the first half
        // notch sends none.
        EXPECT_EQ(ends, 1) << c.name;
        EXPECT_EQ(get_scroll_pos(main, SB_VERT), 0) << c.name << ": the program moves the thumb";
    }
}

TEST_F(UncoverTest, ResizingTellsTheWindowItsNewClientSize) {
    main_seen.clear();
    const Rect outer = get_window_rect(main);
    move_window(main, outer.left, outer.top, outer.width() + 100, outer.height() + 60, true);
    std::vector<Seen> sizes = of_kind(WM_SIZE);
    ASSERT_FALSE(sizes.empty());
    const Rect client = get_client_rect(main);
    // A resize may send more than one WM_SIZE, so the last one, which has the final size, is
    // checked.
    EXPECT_EQ(sizes.back().wparam, SIZE_RESTORED);
    // WM_SIZE packs the client width and height the way mouse messages pack x and y, so the same
    // helpers read them.
    EXPECT_EQ(mouse_x(sizes.back().lparam), client.width());
    EXPECT_EQ(mouse_y(sizes.back().lparam), client.height());
    main_seen.clear();
    show_window(main, SW_MAXIMIZE);
    // The maximised size may arrive only with the window system's events, so these are processed
    // before the messages are read.
    process_pending_messages();
    sizes = of_kind(WM_SIZE);
    ASSERT_FALSE(sizes.empty());
    EXPECT_EQ(sizes.back().wparam, SIZE_MAXIMIZED);
    EXPECT_EQ(mouse_x(sizes.back().lparam), get_client_rect(main).width());
}

}  // namespace
