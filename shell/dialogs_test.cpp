// The services every dialog shares: reporting a missing resource, running a template, the picture
// controls, and placing controls by dialog units.
#include <string>

#include "features/about.h"
#include "shell/controls_bar.h"
#include "session/pictures.h"
#include "shell/frame_fixture.h"

namespace {

// Passed with a template name that does not exist, so there is no dialog to send it messages.
intptr_t never_called(Window*, uint32_t, uintptr_t, intptr_t) { return 0; }

// An answer is queued before each call; the IDOK expected from the first one is that answer handed
// back through Report_Resource_Error.
TEST_F(FrameTest, ReportsNameTheMissingResource) {
    msgbox_queue_answer(IDOK);
    EXPECT_EQ(Report_Resource_Error(nullptr, STR_CANNOT_LOAD_ICON, "SHELFLOG", MB_ICONINFORMATION), IDOK);
    msgbox_queue_answer(IDOK);
    Report_Resource_Error(nullptr, 0, "CONTROLS", MB_ICONERROR);              // no string: the name alone
    msgbox_queue_answer(IDOK);
    // "Cannot create dialog box " has 25 characters; with the blank and 190 more the report would
    // need 216, over the limit of 200, so the name is left out rather than cut short.
    const std::string long_name(190, 'N');                                    // too long to append
    Report_Resource_Error(nullptr, STR_CANNOT_CREATE_DIALOG, long_name.c_str(), MB_ICONERROR);
    msgbox_queue_answer(IDOK);
    // This 0 comes from the failed string lookup, not from the box, whose queued answer is IDOK.
    EXPECT_EQ(Report_Resource_Error(nullptr, 4999, "ADD", MB_ICONERROR), 0);  // no such string

    const auto& shown = msgbox_history();
    ASSERT_EQ(shown.size(), 4u);
    EXPECT_EQ(shown[0].text, "Cannot load icon  SHELFLOG");
    EXPECT_EQ(shown[0].caption, "SHELFLog");
    EXPECT_EQ(shown[0].flags, MB_ICONINFORMATION);
    // The separating blank is added even when the text before it is empty.
    EXPECT_EQ(shown[1].text, " CONTROLS");
    EXPECT_EQ(shown[2].text, "Cannot create dialog box ");
    EXPECT_EQ(shown[3].text, "Cannot load string.");
    EXPECT_EQ(shown[3].caption, "SHELFLog");
    EXPECT_EQ(shown[3].flags, MB_SYSTEMMODAL | MB_ICONERROR);
}

// Run_Dialog reports the failure and still returns -1. No flags are passed, so the icon checked
// below is the one from the default argument.
TEST_F(FrameTest, ATemplateThatCannotBeBuiltIsReported) {
    msgbox_queue_answer(IDOK);
    EXPECT_EQ(Run_Dialog(nullptr, "NO_SUCH_BOX", never_called), -1);
    ASSERT_EQ(msgbox_history().size(), 1u);
    EXPECT_EQ(msgbox_history()[0].text, "Cannot create dialog box  NO_SUCH_BOX");
    EXPECT_EQ(msgbox_history()[0].caption, "SHELFLog");
    EXPECT_EQ(msgbox_history()[0].flags & MB_ICON_MASK, MB_ICONERROR);
}

// A plain top-level window to move about.
Window* plain_window(int x, int y, int width, int height) {
    // Static, so the class description outlives this call whether or not registration copies it.
    static const WindowClass plain{"DIALOGS_TEST_PLAIN", def_window_proc, nullptr, nullptr};
    register_class(plain);
    return create_window("DIALOGS_TEST_PLAIN", "plain", WS_OVERLAPPED | WS_CAPTION, x, y, width, height, nullptr);
}

TEST_F(FrameTest, KeepOnScreenPullsAWindowBackFromTheRightAndBottom) {
    const int sw = screen_width(), sh = screen_height();
    // Keep_On_Screen pulls a window back only along an axis where it fits, so the 300 by 200 cases
    // need a screen larger than that.
    ASSERT_GT(sw, 300);
    ASSERT_GT(sh, 200);
    // On a 1024 by 768 screen the first case asks for (924, 718); 924 + 300 and 718 + 200 both
    // pass the edges, so it lands at (724, 568). In the last case the width of 1064 does not fit
    // and x stays 50, while y is still pulled from 758 to 668: the axes are handled separately.
    struct Case {
        int x, y, width, height;
        int want_x, want_y;
    } const cases[] = {
        {sw - 100, sh - 50, 300, 200, sw - 300, sh - 200},   // over both edges
        {10, 20, 300, 200, 10, 20},                          // inside: unchanged
        {-4, -4, 300, 200, -4, -4},                          // over the left and top: left alone
        {50, sh - 10, sw + 40, 100, 50, sh - 100},           // wider than the screen keeps its x
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
        // Each case starts from a new window whose place and size match none of the expected
        // results, so a move that did nothing would fail.
        Window* window = plain_window(0, 0, 100, 100);
        ASSERT_NE(window, nullptr);
        Keep_On_Screen(window, c.x, c.y, c.width, c.height, true);
        const Rect r = get_window_rect(window);
        EXPECT_EQ(r.left, c.want_x);
        EXPECT_EQ(r.top, c.want_y);
        EXPECT_EQ(r.width(), c.width);
        EXPECT_EQ(r.height(), c.height);
        destroy_window(window);
    }
}

TEST_F(FrameTest, BarIsCreatedOnceAndTheWindowFittedEvenWhenMaximised) {
    // Create_Controls_Bar takes its parent from this global, and the plain window's procedure does
    // not store it, so the test does.
    main_window = plain_window(20, 20, 400, 300);
    ASSERT_NE(main_window, nullptr);
    show_window(main_window, SW_MAXIMIZE);
    Window* first = Create_Controls_Bar(CONTROLS_TEMPLATE, BLD_MAINWINCONTROLSCLPROC);
    ASSERT_NE(first, nullptr);
    EXPECT_FALSE(is_zoomed(main_window));
    Window* second = Create_Controls_Bar(CONTROLS_TEMPLATE, BLD_MAINWINCONTROLSCLPROC);
    ASSERT_NE(second, nullptr);
    EXPECT_FALSE(is_window(first));                   // the old bar is gone
    // Destroying the first bar clears controls_bar through WM_NCDESTROY; the new pointer is stored
    // after that and so survives.
    EXPECT_EQ(controls_bar, second);
    const Rect client = get_client_rect(main_window);
    const Rect bar = get_window_rect(second);
    EXPECT_EQ(client.width(), bar.width());
    EXPECT_EQ(client.height(), bar.height());
    // Creating the bar must leave this flag alone, unlike the About box, whose procedure sets it
    // on WM_INITDIALOG.
    EXPECT_EQ(dialog_shown, 0);

    // The existing bar is destroyed before the template is looked up, so this failing call has
    // already removed the second bar.
    EXPECT_EQ(Create_Controls_Bar("NO_SUCH_BAR", BLD_MAINWINCONTROLSCLPROC), nullptr);
    destroy_window(main_window);
    EXPECT_EQ(controls_bar, nullptr);                 // the bar's last message forgets it
    // Without a main window the next call gives up at its first check. The reset also keeps a
    // pointer to the destroyed window from outliving the test.
    main_window = nullptr;
    EXPECT_EQ(Create_Controls_Bar(CONTROLS_TEMPLATE, BLD_MAINWINCONTROLSCLPROC), nullptr);
}

// The controls' rectangles, in dialog pixels, from their template entries.
TEST_F(FrameTest, DialogUnitsPlaceTheControlsWhereTheTemplateSays) {
    const DialogTemplate* about = find_dialog_template("ABOUT");
    ASSERT_NE(about, nullptr);
    int bw = 0, bh = 0;
    dialog_base_units(*about, &bw, &bh);
    ASSERT_GT(bw, 0);
    ASSERT_GT(bh, 0);
    // Mismatches are collected here and checked after the dialog has closed: an ASSERT inside the
    // callback would return before end_dialog and leave the modal dialog running.
    std::string failures;
    // Registered before Run_Dialog, which does not return until the dialog has ended.
    when_modal([&](Window* dialog) {
        if (dialog == nullptr) return;
        const Rect ok = get_window_rect(get_dlg_item(dialog, IDOK));
        for (int id : {int(IDC_ABOUT_ICON), int(IDC_ABOUT_WELCOME), int(IDC_ABOUT_BOOKS), 100, 101, 108}) {
            const DialogItem* item = nullptr;
            for (int i = 0; i < about->item_count; ++i) {
                if (about->items[i].id == id) item = &about->items[i];
            }
            Window* control = get_dlg_item(dialog, id);
            if (item == nullptr || control == nullptr) {
                failures += "missing " + std::to_string(id) + "; ";
                continue;
            }
            const Rect r = get_window_rect(control);
            // Positions relative to the OK button (26,111), so that the frame does not count.
            const int want_dx = (item->x * bw + 2) / 4 - (26 * bw + 2) / 4;
            // A vertical unit is an eighth of the base height, and adding 4 rounds to the nearest
            // pixel. Both positions are rounded before subtracting: with a base height of 13, y 9
            // gives 15 and the OK button's 111 gives 180, so the offset is -165, whereas scaling
            // the 102 units at once would round to -166.
            const int want_dy = (item->y * bh + 4) / 8 - (111 * bh + 4) / 8;
            if (r.left - ok.left != want_dx || r.top - ok.top != want_dy ||
                r.width() != (item->cx * bw + 2) / 4 || r.height() != (item->cy * bh + 4) / 8) {
                failures += "control " + std::to_string(id) + " misplaced; ";
            }
        }
        end_dialog(dialog, IDOK);
    });
    EXPECT_EQ(Run_Dialog(nullptr, "ABOUT", BLD_MF_ABOUTDLGPROC), IDOK);
    EXPECT_EQ(failures, "");
}

TEST_F(FrameTest, PicturesAreDrawnOrReportedOnce) {
    DeviceContext* dc = create_recording_dc(200, 200);
    // The false makes a device without RC_BITBLT.
    DeviceContext* no_copy = create_recording_dc(200, 200, false);
    const DrawItem icon{IDC_ABOUT_ICON, ODA_DRAWENTIRE, 0, nullptr, dc, {0, 0, 32, 32}};
    EXPECT_EQ(Draw_Icon_Picture(&icon, "SHELFLOG"), 1);
    const DrawItem books{IDC_ABOUT_BOOKS, ODA_DRAWENTIRE, 0, nullptr, dc, {0, 0, 150, 120}};
    EXPECT_EQ(Draw_Bitmap_Picture(&books, "BOOKS", true), 1);
    EXPECT_EQ(Draw_Bitmap_Picture(&books, "WELCOME", false), 1);
    const auto& ops = dc_operations(dc);
    ASSERT_EQ(ops.size(), 3u);
    EXPECT_EQ(ops[0].kind, DrawOp::IconImage);
    EXPECT_EQ(ops[1].kind, DrawOp::BitmapImage);
    EXPECT_EQ(ops[1].x2 - ops[1].x1, 150);            // stretched to the control
    EXPECT_EQ(ops[1].y2 - ops[1].y1, 120);
    EXPECT_EQ(ops[2].x2 - ops[2].x1, 128);            // at its own size
    EXPECT_EQ(ops[2].y2 - ops[2].y1, 57);

    // A display that cannot copy bitmaps shows no picture and no message.
    const DrawItem plain{IDC_ABOUT_BOOKS, ODA_DRAWENTIRE, 0, nullptr, no_copy, {0, 0, 150, 120}};
    EXPECT_EQ(Draw_Bitmap_Picture(&plain, "BOOKS", true), 0);
    // The device is tested before the load, so this name is not marked as reported and can still
    // be reported further down.
    EXPECT_EQ(Draw_Bitmap_Picture(&plain, "NO_SUCH_BITMAP", true), 0);
    EXPECT_TRUE(dc_operations(no_copy).empty());

    // A missing picture is told once, after the paint that wanted it, however often it is painted.
    ASSERT_NE(start_past_about(), nullptr);
    msgbox_set_auto_answer(true);
    const DrawItem missing{IDC_ABOUT_ICON, ODA_DRAWENTIRE, 0, nullptr, dc, {0, 0, 32, 32}};
    const DrawItem missing_bitmap{IDC_ABOUT_BOOKS, ODA_DRAWENTIRE, 0, nullptr, dc, {0, 0, 32, 32}};
    EXPECT_EQ(Draw_Icon_Picture(&missing, "NO_SUCH_ICON"), 0);
    // The failed load only posts WM_PICTURE_REPORT; the box may appear no earlier than the
    // processing of the queue.
    EXPECT_TRUE(msgbox_history().empty());
    process_pending_messages();
    // The name is already in the reported set, so this second failure leaves the pending slot free
    // for the bitmap's report.
    EXPECT_EQ(Draw_Icon_Picture(&missing, "NO_SUCH_ICON"), 0);
    EXPECT_EQ(Draw_Bitmap_Picture(&missing_bitmap, "NO_SUCH_BITMAP", true), 0);
    process_pending_messages();
    // Three failed draws, two boxes: one for each name.
    ASSERT_EQ(msgbox_history().size(), 2u);
    EXPECT_EQ(msgbox_history()[0].text, "Cannot load icon  NO_SUCH_ICON");
    EXPECT_EQ(msgbox_history()[0].flags & MB_ICON_MASK, MB_ICONINFORMATION);
    EXPECT_EQ(msgbox_history()[1].text, "Cannot load bitmap  NO_SUCH_BITMAP");
    EXPECT_EQ(msgbox_history()[1].caption, "SHELFLog");
    delete_recording_dc(dc);
    delete_recording_dc(no_copy);
}

}  // namespace
