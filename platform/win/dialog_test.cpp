// Dialogs from templates: placement in dialog units, the dialog manager's keys, and the controls'
// texts, limits and notifications, driven through the real widgets.
#include <QApplication>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QWidget>

#include <cstring>
#include <unistd.h>

#include "platform/win/internal.h"
#include "platform/win/testdata/fixture.h"

namespace {

// Order matters here: the edit box with id 10 comes first, and the focus test expects the keyboard
// focus to land on it when the dialog opens. Id 2 belongs to DONE and is the value of IDCANCEL, so
// Esc, the title bar's close and this button all arrive as the same command.
constexpr DialogItem sample_items[] = {
    {10, ControlKind::Edit, "", 47, 23, 164, 12, CTL_AUTO_HSCROLL},
    {11, ControlKind::Edit, "", 47, 119, 119, 46, CTL_MULTILINE},
    {12, ControlKind::Edit, "", 204, 0, 30, 12, CTL_KEEP_SELECTION},   // no horizontal scrolling
    {20, ControlKind::DefaultPushButton, "ADD this Record", 63, 170, 60, 14, 0},
    {2, ControlKind::PushButton, "DONE", 152, 170, 30, 14, 0},
    {30, ControlKind::RightText, "Title:", 24, 26, 20, 11, 0},
    {40, ControlKind::ListBox, "", 5, 44, 74, 81, CTL_SORTED | CTL_NOTIFY | CTL_VSCROLL},
    {41, ControlKind::DropDownList, "", 3, 5, 38, 54, 0},
    {50, ControlKind::PictureButton, "", 18, 139, 16, 16, 0},
};
// The item count is worked out from the array, so adding a control above needs no change here. 240
// by 189 is the size of the client area in dialog units; the placement tests repeat these two
// numbers and must change with them.
constexpr DialogTemplate sample = {"SAMPLE", "Sample box", "SPLAY", 10, 47, 0, 240, 189,
                                   DLG_MODAL_FRAME | DLG_CAPTION | DLG_SYSMENU, sample_items,
                                   static_cast<int16_t>(sizeof sample_items / sizeof sample_items[0])};

// What the dialog procedure saw, and what the running test wants it to do.
std::vector<Seen> seen;
// The hooks are globals because a DialogProc is a plain function pointer and cannot carry a
// lambda's captures. They keep their value until they are assigned again, so SetUp empties them
// before each test.
std::function<void(Window*)> on_init;
std::function<intptr_t(Window*, uintptr_t, intptr_t)> on_command;
std::vector<int> drawn_items;

// Each message is recorded before it is acted on, so the one that ends the dialog is in `seen`
// too. Answering 1 to WM_INITDIALOG leaves the choice of the first focus to the dialog manager.
intptr_t Sample_Proc(Window* dlg, uint32_t message, uintptr_t wparam, intptr_t lparam) {
    seen.push_back({message, wparam, lparam});
    switch (message) {
        case WM_INITDIALOG:
            if (on_init) on_init(dlg);
            return 1;
        case WM_COMMAND:
            // A test's hook replaces the default handling below completely: once it is set,
            // IDCANCEL ends the dialog only if the hook calls end_dialog itself.
            if (on_command) return on_command(dlg, wparam, lparam);
            if (wparam == IDCANCEL) end_dialog(dlg, 2);
            return 1;
        // The request is read through the pointer in lparam while the message is being handled,
        // and the id is copied out. Tests look at `drawn_items` rather than following the pointer
        // that `seen` has stored. The solid red is what the picture button test looks for on the
        // screen.
        case WM_DRAWITEM: {
            const auto* item = reinterpret_cast<const DrawItem*>(lparam);
            drawn_items.push_back(item->id);
            fill_rect(item->dc, item->rect, rgb(255, 0, 0));
            return 1;
        }
        default:
            return 0;
    }
}

// Keeps the order of arrival and does not look at the notification code. For an edit box the
// result therefore mixes focus, EN_UPDATE and EN_CHANGE entries, and a caller that wants one kind
// must sort them out with command_code.
std::vector<Seen> commands_for(int id) {
    std::vector<Seen> out;
    for (const Seen& s : seen) {
        if (s.message == WM_COMMAND && static_cast<int>(s.wparam) == id) out.push_back(s);
    }
    return out;
}

class DialogTest : public LayerTest {
protected:
    // `seen` and the hooks outlive a test. Without this reset, an `on_init` that ends its dialog
    // at once would also end the dialogs of the next test before their `act` could run.
    void SetUp() override {
        LayerTest::SetUp();
        seen.clear();
        drawn_items.clear();
        on_init = nullptr;
        on_command = nullptr;
    }
    // Runs the sample dialog; `act` runs once it shows, and must end it.
    intptr_t run(std::function<void(Window*)> act) {
        // The callback has to be registered first, because dialog_box_indirect does not return
        // until end_dialog is called. An `act` that forgets end_dialog would leave the test
        // waiting in the dialog's message loop.
        when_modal([act](Window* dlg) { act(dlg); });
        return dialog_box_indirect(sample, nullptr, Sample_Proc);
    }
};

// The position is relative to the parent widget. The control exists only while the dialog does, so
// call this inside `act` and keep the rectangle; an id that is not in the dialog would dereference
// null.
QRect geometry_of(Window* dlg, int id) { return get_dlg_item(dlg, id)->widget->geometry(); }

TEST_F(DialogTest, ControlsSitWhereTheirDialogUnitsSay) {
    int bw = 0, bh = 0;
    dialog_base_units(sample, &bw, &bh);
    // The base units are those of the dialog's font: average letter width and the font's height.
    const QFont font = dialog_font(sample);
    const QFontMetrics fm(font);
    EXPECT_EQ(bh, fm.height());
    // The string holds 52 letters, so the division gives their average width. Rounding that to a
    // whole pixel moves it by at most 0.5, and the tolerance is just above this.
    EXPECT_NEAR(bw, fm.horizontalAdvance("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz") / 52.0, 0.51);

    QRect title, button, drop, dialog_client;
    run([&](Window* dlg) {
        title = geometry_of(dlg, 10);
        drop = geometry_of(dlg, 41);
        button = geometry_of(dlg, 20);
        const Rect r = get_client_rect(dlg);
        dialog_client = QRect(0, 0, r.width(), r.height());
        end_dialog(dlg, 1);
    });
    // Adding half the divisor before the integer division rounds to the nearest pixel. With a base
    // width of 7, 47 units give (329 + 2) / 4 = 82; with a base height of 15, 23 units give (345 +
    // 4) / 8 = 43.
    auto px_x = [bw](int du) { return (du * bw + 2) / 4; };
    auto px_y = [bh](int du) { return (du * bh + 4) / 8; };
    EXPECT_EQ(title, QRect(px_x(47), px_y(23), px_x(164), px_y(12)));
    // A drop-down list is placed at its units but, closed, stands one line high, not its list's 54.
    EXPECT_EQ(drop.topLeft(), QPoint(px_x(3), px_y(5)));
    EXPECT_EQ(drop.width(), px_x(38));
    EXPECT_LT(drop.height(), px_y(54) / 2);
    EXPECT_EQ(button, QRect(px_x(63), px_y(170), px_x(60), px_y(14)));
    // The template's size describes the client area, so the frame and title bar come on top of it.
    EXPECT_EQ(dialog_client.size(), QSize(px_x(240), px_y(189)));
}

// Every text of every template of the program fits its control in the dialog font: buttons on one
// line, static texts within their height once wrapped.
TEST_F(DialogTest, TheProgramsTemplateTextsFitTheirControls) {
    const char* names[] = {"ADD", "UPDATE", "DELETE", "CONTROLS", "AUTHOR_LAST_STATS", "AUTHOR_FIRST_STATS",
                           "AUTHOR_PUBLISHER_STATS", "AUTHOR_SUBJECT_STATS", "AUTHOR_LOCATION_STATS",
                           "PAGE_STATS", "NEW", "OPEN", "EXIT", "VIEW_AS", "ABOUT", "IMPORT", "EXPORT"};
    int checked = 0;
    for (const char* name : names) {
        const DialogTemplate* t = find_dialog_template(name);
        // Skipping here and counting what was looked at lets the end of the test tell "everything
        // fits" from "there was nothing to measure".
        if (!t) continue;   // built without the program's resources
        int bw = 0, bh = 0;
        dialog_base_units(*t, &bw, &bh);
        const QFontMetrics fm(dialog_font(*t));
        for (int i = 0; i < t->item_count; ++i) {
            const DialogItem& item = t->items[i];
            // The mnemonic mark is not drawn, so it is removed before measuring; otherwise "&Go"
            // would be measured one character too wide.
            const QString text = strip_mnemonic(from_1252(item.text));
            if (text.isEmpty()) continue;
            const int width = (item.cx * bw + 2) / 4;
            const int height = (item.cy * bh + 4) / 8;
            if (item.kind == ControlKind::PushButton || item.kind == ControlKind::DefaultPushButton) {
                // Buttons have a few pixels of border on each side.
                EXPECT_LE(fm.horizontalAdvance(text), width - 4) << name << " button " << item.id;
            } else if (item.kind == ControlKind::Text || item.kind == ControlKind::RightText ||
                       item.kind == ControlKind::CenterText) {
                // The box is given a height of 10000 so that only the width limits the wrapping. A
                // single word wider than the control cannot be wrapped and shows up as a needed
                // width above `width`, which the next check catches.
                const QRect needed = fm.boundingRect(QRect(0, 0, width, 10000), Qt::TextWordWrap, text);
                EXPECT_LE(needed.width(), width) << name << " text " << item.id;
                // The last line may run over by the font's descent, the strip below the baseline.
                EXPECT_LE(needed.height(), height + fm.descent()) << name << " text " << item.id;
            }
            ++checked;
        }
    }
    if (checked == 0) GTEST_SKIP() << "no program resources in this build";
}

intptr_t Owner_Proc(Window* window, uint32_t message, uintptr_t wparam, intptr_t lparam) {
    return def_window_proc(window, message, wparam, lparam);
}

// A dialog is placed from its owner's client area; over an owner near the screen's bottom-right
// corner it is moved back just far enough to lie whole on the screen, its size kept.
TEST_F(DialogTest, ADialogOverAnOwnerAtTheScreensEdgeOpensWhollyOnTheScreen) {
    // A static local is initialised once per process, so running the test repeatedly does not
    // register the class name again.
    static const bool registered = register_class({"DIALOGOWNER", Owner_Proc, nullptr, nullptr});
    ASSERT_TRUE(registered);
    const int sw = screen_width(), sh = screen_height();
    // The owner is 300 by 200 but starts 120 pixels from the right edge and 90 from the bottom, so
    // it hangs 180 and 110 pixels off the screen. A dialog placed from its client area would hang
    // off as well.
    Window* owner = create_window("DIALOGOWNER", "owner", WS_OVERLAPPED, sw - 120, sh - 90, 300, 200, nullptr);
    ASSERT_NE(owner, nullptr);
    show_window(owner, SW_SHOWNORMAL);
    int bw = 0, bh = 0;
    dialog_base_units(sample, &bw, &bh);
    Rect shown{}, client{};
    // run() passes no owner, so this test registers its callback and starts the dialog itself.
    when_modal([&](Window* dlg) {
        shown = get_window_rect(dlg);
        client = get_client_rect(dlg);
        end_dialog(dlg, 1);
    });
    EXPECT_EQ(dialog_box_indirect(sample, owner, Sample_Proc), 1);
    destroy_window(owner);
    // The client size is checked along with the edges because a dialog that had been shrunk to fit
    // would also end at the screen's border.
    EXPECT_EQ(client.width(), (240 * bw + 2) / 4);
    EXPECT_EQ(client.height(), (189 * bh + 4) / 8);
    // Equality, not "at most": it shows the dialog moved back no further than it had to.
    EXPECT_EQ(shown.right, sw);
    EXPECT_EQ(shown.bottom, sh);
}

TEST_F(DialogTest, InitDialogComesFirstAndFocusesTheFirstTabStop) {
    std::string focused_text;
    run([&](Window* dlg) {
        // The focus has to be read while the dialog is open; the id is kept as text and compared
        // after it has closed.
        focused_text = std::to_string(get_dlg_ctrl_id(get_focus()));
        end_dialog(dlg, 7);
    });
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.front().message, WM_INITDIALOG);
    EXPECT_EQ(focused_text, "10");
}

TEST_F(DialogTest, EndDialogGivesItsResultAndAMissingTemplateGivesMinusOne) {
    EXPECT_EQ(run([](Window* dlg) { end_dialog(dlg, 42); }), 42);
    EXPECT_EQ(dialog_box("NO SUCH TEMPLATE", nullptr, Sample_Proc), -1);
    // Ending inside WM_INITDIALOG never shows the dialog.
    on_init = [](Window* dlg) { end_dialog(dlg, 5); };
    EXPECT_EQ(dialog_box_indirect(sample, nullptr, Sample_Proc), 5);
}

TEST_F(DialogTest, EnterPressesTheDefaultButtonAndEscSendsCancel) {
    // The ADD command is answered without ending the dialog, so it is still open to receive Esc
    // after Enter. The result 2 then proves that it was the cancel command that ended it.
    on_command = [](Window* dlg, uintptr_t id, intptr_t) -> intptr_t {
        if (id == IDCANCEL) end_dialog(dlg, 2);
        return 1;
    };
    const intptr_t result = run([](Window* dlg) {
        test_key(get_dlg_item(dlg, 10), VK_RETURN);
        test_key(get_dlg_item(dlg, 10), VK_ESCAPE);
    });
    EXPECT_EQ(result, 2);
    const auto add = commands_for(20);
    ASSERT_EQ(add.size(), 1u);
    EXPECT_TRUE(command_from_control(add[0].lparam));
    EXPECT_EQ(command_code(add[0].lparam), BN_CLICKED);
    EXPECT_EQ(commands_for(IDCANCEL).size(), 1u);
}

TEST_F(DialogTest, TheCloseButtonAsksTheProcedureAndDoesNotEndTheDialogItself) {
    // With the default handling in Sample_Proc, IDCANCEL would end the dialog, and the test could
    // not tell whether the close button or the procedure had done it.
    on_command = [](Window*, uintptr_t, intptr_t) -> intptr_t { return 1; };   // ignores DONE
    bool still_open = false;
    run([&](Window* dlg) {
        test_close(dlg);
        // Lets any messages queued by the close be handled before the visibility is read; without
        // this, a dialog about to disappear could still count as open.
        process_pending_messages();
        still_open = is_window_visible(dlg);
        end_dialog(dlg, 3);
    });
    EXPECT_TRUE(still_open);
    EXPECT_EQ(commands_for(IDCANCEL).size(), 1u);
}

TEST_F(DialogTest, EditBoxTextIs1252WithinItsLimitAndNotifiesEachChange) {
    on_init = [](Window* dlg) { edit_limit_text(dlg, 10, 5); };
    char text[64] = {};
    run([&](Window* dlg) {
        // Twelve characters are typed against a limit of 5, so "C", "a", "f", "é" and the space
        // get in. The hex escape ends at the space; a hex digit directly after it would be taken
        // as part of the escape.
        test_type(get_dlg_item(dlg, 10), "Caf\xE9 au lait");   // "Café au lait"
        get_dlg_item_text(dlg, 10, text, sizeof text);
        end_dialog(dlg, 1);
    });
    EXPECT_STREQ(text, "Caf\xE9 ");   // 5 bytes, the é kept as one 1252 byte
    const auto notes = commands_for(10);
    int updates = 0, changes = 0;
    for (const Seen& s : notes) {
        if (command_code(s.lparam) == EN_UPDATE) ++updates;
        if (command_code(s.lparam) == EN_CHANGE) ++changes;
    }
    // One EN_CHANGE and one EN_UPDATE for each of the five accepted characters: the seven refused
    // ones change nothing and so send nothing.
    EXPECT_EQ(changes, 5);
    EXPECT_EQ(updates, 5);
}

TEST_F(DialogTest, CharactersOutside1252BecomeQuestionMarksAndGetTextCutsAtTheBuffer) {
    char text[64] = {};
    char small[4] = {};
    int copied = 0;
    run([&](Window* dlg) {
        set_focus(get_dlg_item(dlg, 10));
        QWidget* edit = get_dlg_item(dlg, 10)->widget;
        // These go to the widget as Qt key events carrying Unicode text, because U+4E2D has no
        // byte in Windows-1252. The euro sign does have one, 0x80, so it survives while the CJK
        // sign turns into "?".
        for (const QString& ch : {QStringLiteral("a"), QString(QChar(0x4E2D)), QString(QChar(0x20AC))}) {
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, ch);   // a, a CJK sign, the euro
            QApplication::sendEvent(edit, &press);
        }
        get_dlg_item_text(dlg, 10, text, sizeof text);
        // The buffer has 4 bytes, which the three bytes of text and the NUL fill exactly; the
        // returned count leaves out the NUL.
        copied = get_dlg_item_text(dlg, 10, small, sizeof small);
        end_dialog(dlg, 1);
    });
    EXPECT_STREQ(text, "a?\x80");
    EXPECT_EQ(copied, 3);
    EXPECT_STREQ(small, "a?\x80");
}

TEST_F(DialogTest, AnEditThatDoesNotScrollTakesOnlyWhatFitsItsWidth) {
    char text[128] = {};
    run([&](Window* dlg) {
        // The box is 30 units wide, about seven and a half average letters, and 36 are typed. How
        // many fit depends on the font, so the checks below give bounds and not an exact number.
        // The prefix check shows that the excess was refused at the end and did not push out the
        // first letters.
        test_type(get_dlg_item(dlg, 12), "abcdefghijklmnopqrstuvwxyzabcdefghij");
        get_dlg_item_text(dlg, 12, text, sizeof text);
        end_dialog(dlg, 1);
    });
    const size_t n = std::strlen(text);
    EXPECT_GT(n, 5u);
    EXPECT_LT(n, 36u);
    EXPECT_EQ(std::string(text).substr(0, 5), "abcde");
}

TEST_F(DialogTest, MultiLineEditBreaksLinesAsCrLfAndEnterPressesTheDefaultButton) {
    char text[64] = {};
    run([&](Window* dlg) {
        set_dlg_item_text(dlg, 11, "first\r\nsecond");
        get_dlg_item_text(dlg, 11, text, sizeof text);
        // The text was read before this key, so the round trip of "\r\n" is checked apart from
        // what Enter does. Box 11 lacks CTL_WANT_RETURN, so Enter goes to ADD.
        test_key(get_dlg_item(dlg, 11), VK_RETURN);
        end_dialog(dlg, 1);
    });
    EXPECT_STREQ(text, "first\r\nsecond");
    EXPECT_EQ(commands_for(20).size(), 1u);
}

TEST_F(DialogTest, AMultiLineEditThatWantsReturnTakesEnterAsANewLineAndCtrlEnterBreaksLinesInAnyEditableBox) {
    // Static, because the constexpr template below stores the array's address, and a constant
    // expression may only hold the address of an object with static storage.
    static constexpr DialogItem items[] = {
        {10, ControlKind::Edit, "", 4, 4, 100, 30, CTL_MULTILINE | CTL_WANT_RETURN},
        {11, ControlKind::Edit, "", 4, 36, 100, 30, CTL_MULTILINE},
        {12, ControlKind::Edit, "", 4, 68, 100, 30, CTL_MULTILINE | CTL_READONLY},
        {20, ControlKind::DefaultPushButton, "OK", 4, 100, 30, 14, 0},
    };
    constexpr DialogTemplate t = {"T", "T", "", 0, 0, 0, 120, 120, DLG_CAPTION, items, 4};
    // Each row types "ab", presses the key, then types "cd", so the text shows where a break
    // landed. "abcd" means the key went to the default button and left the text alone; an empty
    // text means that the read-only box refused the typing, though plain Enter there still presses
    // the button.
    struct Case {
        int id;
        uint32_t mods;
        const char* text;   // after "ab", the key, "cd"
        size_t defaults;    // presses of the default button
    } const cases[] = {
        {10, 0, "ab\r\ncd", 0},
        {10, KEYMOD_CONTROL, "ab\r\ncd", 0},
        {11, 0, "abcd", 1},
        {11, KEYMOD_CONTROL, "ab\r\ncd", 0},
        {12, 0, "", 1},
        {12, KEYMOD_CONTROL, "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.id) + (c.mods ? " Ctrl+Enter" : " Enter"));
        // SetUp runs once per test, not once per row. Without this, the button press from box 11's
        // plain Enter would still be counted in its Ctrl+Enter row, which expects 0.
        seen.clear();
        char text[64] = {};
        when_modal([&](Window* dlg) {
            test_type(get_dlg_item(dlg, c.id), "ab");
            test_key(get_dlg_item(dlg, c.id), VK_RETURN, c.mods);
            test_type(get_dlg_item(dlg, c.id), "cd");
            get_dlg_item_text(dlg, c.id, text, sizeof text);
            end_dialog(dlg, 1);
        });
        dialog_box_indirect(t, nullptr, Sample_Proc);
        EXPECT_STREQ(text, c.text);
        EXPECT_EQ(commands_for(20).size(), c.defaults);
    }
}

TEST_F(DialogTest, MultiLineEditLimitCountsLineBreaksAsTwoBytes) {
    // "ab" takes 2 bytes, the break 2 and "cd" 2, which reaches 6, so "e" and "f" are refused. If
    // the break counted as one byte, "e" would get in as well.
    on_init = [](Window* dlg) { edit_limit_text(dlg, 11, 6); };
    char text[64] = {};
    run([&](Window* dlg) {
        test_type(get_dlg_item(dlg, 11), "ab");
        test_key(get_dlg_item(dlg, 11), VK_RETURN, KEYMOD_CONTROL);
        test_type(get_dlg_item(dlg, 11), "cdef");
        get_dlg_item_text(dlg, 11, text, sizeof text);
        end_dialog(dlg, 1);
    });
    EXPECT_STREQ(text, "ab\r\ncd");
}

TEST_F(DialogTest, SortedListKeepsCaseInsensitiveOrderAndNotifiesOnlyUserChoices) {
    char chosen[32] = {};
    int selected_by_program = 0;
    run([&](Window* dlg) {
        // Added out of order on purpose. Once sorted, index 0 is Brontë, 1 Austen, 2 "dickens", 3
        // "Dickens" and 4 "[..]", because digits come before the bracket.
        for (const char* line : {"00002 Austen", "00001 Bront\xEB", "00003 dickens", "00003 Dickens", "[..]"}) {
            list_add_string(dlg, 40, line);
        }
        EXPECT_EQ(list_get_cur_sel(dlg, 40), LB_ERR);
        selected_by_program = list_set_cur_sel(dlg, 40, 0);
        // Picking index 2 and then 3 changes the selection twice; the final `true` makes the
        // second pick a double click. The selection of index 0 by the program comes first, and a
        // notification for it would break the rule that only the user's choices are reported.
        test_pick(dlg, 40, 2);
        list_get_text(dlg, 40, list_get_cur_sel(dlg, 40), chosen, sizeof chosen);
        test_pick(dlg, 40, 3, true);
        end_dialog(dlg, 1);
    });
    EXPECT_EQ(selected_by_program, 0);
    EXPECT_STREQ(chosen, "00003 dickens");
    std::vector<uint16_t> codes;
    for (const Seen& s : commands_for(40)) codes.push_back(command_code(s.lparam));
    // No notification for the program's own selection; the clicks change it twice, then the double click.
    ASSERT_GE(codes.size(), 3u);
    EXPECT_EQ(codes.front(), LBN_SELCHANGE);
    EXPECT_EQ(codes.back(), LBN_DBLCLK);
}

TEST_F(DialogTest, SortedListOrderTable) {
    std::vector<std::string> lines;
    run([&](Window* dlg) {
        // The expected order pins down how case is folded: in lower case, "[" (0x5B) sorts before
        // "a" (0x61), while in upper case it would come after "Z" (0x5A) and the directory lines
        // would end up last.
        for (const char* line : {"b", "B", "a", "[..]", "A", "[dir]", "c.db"}) list_add_string(dlg, 40, line);
        char text[32];
        for (int i = 0; i < list_get_count(dlg, 40); ++i) {
            list_get_text(dlg, 40, i, text, sizeof text);
            lines.emplace_back(text);
        }
        end_dialog(dlg, 1);
    });
    // Equal lines, ignoring case, keep the order they were added in.
    EXPECT_EQ(lines, (std::vector<std::string>{"[..]", "[dir]", "a", "A", "b", "B", "c.db"}));
}

TEST_F(DialogTest, DropDownListStartsUnselectedSelectsByPrefixAndReportsPicks) {
    char text[16] = {};
    int before = 0, prefix = 0, missing = 0;
    run([&](Window* dlg) {
        for (const char* label : {"Title", "First", "Last", "Pub.", "Subject", "Page", "Location"}) {
            combo_add_string(dlg, 41, label);
        }
        // Read before anything is selected: adding entries must not select the first one.
        before = combo_get_cur_sel(dlg, 41);
        prefix = combo_select_string(dlg, 41, -1, "pAG");
        // Asked for after "Page" has been selected, so that the text read next shows that a failed
        // search leaves the selection where it was.
        missing = combo_select_string(dlg, 41, -1, "Zzz");
        get_dlg_item_text(dlg, 41, text, sizeof text);
        test_pick(dlg, 41, 1);
        end_dialog(dlg, 1);
    });
    EXPECT_EQ(before, CB_ERR);
    EXPECT_EQ(prefix, 5);
    EXPECT_EQ(missing, CB_ERR);
    EXPECT_STREQ(text, "Page");
    const auto picks = commands_for(41);
    // Exactly one, from the user's pick: combo_select_string changed the selection too, but sends
    // nothing.
    ASSERT_EQ(picks.size(), 1u);
    EXPECT_EQ(command_code(picks[0].lparam), CBN_SELCHANGE);
}

TEST_F(DialogTest, PictureButtonIsDrawnByItsDialogAndClicks) {
    Color middle = 0;
    run([&](Window* dlg) {
        Window* picture = get_dlg_item(dlg, 50);
        // Painting happens when messages are processed, so the first WM_DRAWITEM may take a few
        // rounds. The limit of 50 turns a button that is not painted into a failed check instead
        // of an endless loop.
        for (int i = 0; i < 50 && drawn_items.empty(); ++i) process_pending_messages();
        const QImage shown = picture->widget->grab().toImage();
        // The centre pixel is used because it lies clear of any border drawn around the picture.
        const QColor c = shown.pixelColor(shown.width() / 2, shown.height() / 2);
        middle = rgb(static_cast<uint8_t>(c.red()), static_cast<uint8_t>(c.green()), static_cast<uint8_t>(c.blue()));
        test_click(picture);
        end_dialog(dlg, 1);
    });
    ASSERT_FALSE(drawn_items.empty());
    EXPECT_EQ(drawn_items.front(), 50);
    EXPECT_EQ(middle, rgb(255, 0, 0));
    EXPECT_EQ(commands_for(50).size(), 1u);
}

TEST_F(DialogTest, AltWithALetterThatNamesNoControlBeepsAndChangesNothingWhileAMarkedLetterPressesItsButton) {
    static constexpr DialogItem items[] = {
        {10, ControlKind::Edit, "", 4, 4, 100, 12, CTL_AUTO_HSCROLL},
        {11, ControlKind::Edit, "", 4, 18, 100, 30, CTL_MULTILINE},
        {41, ControlKind::DropDownList, "", 4, 52, 60, 54, 0},
        {20, ControlKind::PushButton, "&Go", 4, 70, 30, 14, 0},
        {2, ControlKind::PushButton, "Cancel", 40, 70, 30, 14, 0},
    };
    constexpr DialogTemplate t = {"T", "T", "", 0, 0, 0, 120, 90, DLG_CAPTION, items, 5};
    // Hides the outer Seen inside this test only; commands_for still returns the recorded
    // messages.
    struct Seen {
        std::string line, lines, picked;
        bool whole_line_selected = false;
        int beeps = 0;
        size_t go_before = 0;
    } seen_now;
    when_modal([&](Window* dlg) {
        set_active_window(dlg);
        combo_add_string(dlg, 41, "Author");
        combo_add_string(dlg, 41, "Location");
        combo_set_cur_sel(dlg, 41, 0);
        test_type(get_dlg_item(dlg, 10), "dune");
        // With the whole text selected, a single letter let through by mistake would replace
        // "dune", so the check catches even one.
        edit_set_sel(dlg, 10, 0, -1);
        test_type(get_dlg_item(dlg, 11), "ab");
        seen_now.go_before = commands_for(20).size();
        // The beeps are counted as a difference from this value, so earlier ones do not matter.
        // Three controls times three keys make the 9 expected below.
        const int beeps = beep_count();
        for (int id : {10, 11, 41}) {
            set_focus(get_dlg_item(dlg, id));
            // "L" is the telling key for the drop-down list: "Location" begins with it, so a list
            // that picked by first letter would leave "Author". "Q" and "7" match no entry.
            for (uint16_t vk : {uint16_t('L'), uint16_t('Q'), uint16_t('7')}) test_key(nullptr, vk, KEYMOD_ALT);
            if (id == 10) {
                seen_now.whole_line_selected =
                    qobject_cast<QLineEdit*>(get_dlg_item(dlg, 10)->widget.data())->selectedText() == "dune";
            }
        }
        seen_now.beeps = beep_count() - beeps;
        char text[64];
        get_dlg_item_text(dlg, 10, text, sizeof text);
        seen_now.line = text;
        get_dlg_item_text(dlg, 11, text, sizeof text);
        seen_now.lines = text;
        get_dlg_item_text(dlg, 41, text, sizeof text);
        seen_now.picked = text;
        set_focus(get_dlg_item(dlg, 10));
        test_key(nullptr, 'G', KEYMOD_ALT);   // the button's marked letter: it is pressed, then released
        // The click arrives only when the button is released again, some time after the key. The
        // loop waits up to 100 times 10 ms, about a second, and stops as soon as the command is
        // seen.
        for (int i = 0; i < 100 && commands_for(20).empty(); ++i) {
            process_pending_messages();
            usleep(10 * 1000);
        }
        end_dialog(dlg, 1);
    });
    dialog_box_indirect(t, nullptr, Sample_Proc);
    EXPECT_EQ(seen_now.line, "dune");
    EXPECT_TRUE(seen_now.whole_line_selected) << "the selection is not replaced";
    EXPECT_EQ(seen_now.lines, "ab");
    EXPECT_EQ(seen_now.picked, "Author") << "a drop-down list does not pick by it";
    EXPECT_EQ(seen_now.beeps, 9);
    EXPECT_EQ(seen_now.go_before, 0u);
    EXPECT_EQ(commands_for(20).size(), 1u) << "Alt+G presses Go";
}

TEST_F(DialogTest, StaticTextShowsItsTextWithoutMnemonicMarks) {
    // Covers both uses of the mark: "&&" stands for one visible "&", while "&x" shows just the
    // "x".
    static constexpr DialogItem items[] = {{1, ControlKind::CenterText, "Save && E&xit", 0, 0, 80, 10, 0}};
    constexpr DialogTemplate t = {"T", "T", "", 0, 0, 0, 100, 40, DLG_CAPTION, items, 1};
    QString shown;
    Qt::Alignment alignment;
    when_modal([&](Window* dlg) {
        // Reads the label widget itself, because the test is about what is shown on the screen,
        // not what get_dlg_item_text answers.
        auto* label = qobject_cast<QLabel*>(get_dlg_item(dlg, 1)->widget.data());
        shown = label->text();
        alignment = label->alignment();
        end_dialog(dlg, 1);
    });
    dialog_box_indirect(t, nullptr, Sample_Proc);
    EXPECT_EQ(shown, QStringLiteral("Save & Exit"));
    EXPECT_TRUE(alignment & Qt::AlignHCenter);
}

TEST_F(DialogTest, APathTooWideForItsTextShowsItsEndAfterAnEllipsisOnOneLine) {
    // 60 units hold about 15 average characters, and the deep path has 60, so it has to be cut;
    // the five characters of "/home" fit as they are.
    static constexpr DialogItem items[] = {{1, ControlKind::Text, "", 0, 0, 60, 10, CTL_PATH_ELLIPSIS}};
    constexpr DialogTemplate t = {"T", "T", "", 0, 0, 0, 100, 40, DLG_CAPTION, items, 1};
    const std::string deep = "/home/reader/catalogues/2026/fiction/translated/scandinavian";
    struct Shown {
        QString text;
        std::string read;
        bool fits;
    } long_path, short_path;
    when_modal([&](Window* dlg) {
        auto* label = qobject_cast<QLabel*>(get_dlg_item(dlg, 1)->widget.data());
        // Both paths go through the same label, the long one first, so the second round also shows
        // that no ellipsis is left behind from the first.
        for (auto [path, shown] : {std::pair{deep, &long_path}, std::pair{std::string("/home"), &short_path}}) {
            set_dlg_item_text(dlg, 1, path.c_str());
            char read[128];
            get_dlg_item_text(dlg, 1, read, sizeof read);
            shown->text = label->text();
            shown->read = read;
            // Measured inside the callback because the label and its font are gone once the dialog
            // has closed.
            shown->fits = label->fontMetrics().horizontalAdvance(label->text()) <= label->contentsRect().width();
        }
        end_dialog(dlg, 1);
    });
    dialog_box_indirect(t, nullptr, Sample_Proc);
    EXPECT_TRUE(long_path.text.startsWith(QChar(0x2026))) << long_path.text.toStdString();
    EXPECT_TRUE(long_path.text.endsWith(QStringLiteral("scandinavian"))) << long_path.text.toStdString();
    EXPECT_TRUE(long_path.fits);
    EXPECT_EQ(long_path.read, deep) << "the program reads the whole path back";
    EXPECT_EQ(short_path.text, QStringLiteral("/home"));
    EXPECT_EQ(short_path.read, "/home");
}

}  // namespace
