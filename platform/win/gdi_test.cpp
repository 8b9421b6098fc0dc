// Painting: what a DC records and draws, fonts and metrics, the paint message and the invalid
// region, pictures from the resources.
#include <QDir>
#include <QImage>
#include <QTemporaryDir>

#include <cstring>

#include "platform/win/dc_internal.h"
#include "platform/win/internal.h"
#include "platform/win/testdata/fixture.h"

namespace {

// Checks drawing from two sides. The tests on a recording DC make their calls, then compare the
// recorded operations and the pixels of the DC's own image with what those calls must give. The
// tests on a dialog go through the message loop: invalidating leads to a WM_PAINT, Paint_Proc
// notes its PaintInfo in `paints` and draws one red line at y 30, and the test reads the notes and
// the window's pixels. `paints` and `box_while_painting` are shared by these tests, so PaintTest
// resets both before it creates its dialog.
class GdiTest : public LayerTest {};

TEST_F(GdiTest, RecordingDcKeepsLinesAndTextsWithPositionsAndColours) {
    DeviceContext* dc = create_recording_dc(300, 200);
    select_pen(dc, {PS_SOLID, 2, rgb(0, 0, 0)});
    // Moving the pen records nothing by itself: two lines and two texts make the four operations
    // expected below.
    move_to(dc, 0, 30);
    line_to(dc, 300, 30);
    // Starts where the line before it ended, at (300, 30), which is what the second operation's x1
    // and y1 prove.
    line_to(dc, 300, 60);
    set_text_color(dc, rgb(0, 0, 255));
    set_bk_mode(dc, TRANSPARENT);
    text_out(dc, 65, 4, "00001", -1);
    // A length of 4 keeps only "Dune"; -1, as in the call above, takes the text up to its NUL.
    text_out(dc, 10, 40, "Dune Messiah", 4);
    const std::vector<DrawOp>& ops = dc_operations(dc);
    ASSERT_EQ(ops.size(), 4u);
    EXPECT_EQ(ops[0].kind, DrawOp::Line);
    EXPECT_EQ((std::vector<int>{ops[0].x1, ops[0].y1, ops[0].x2, ops[0].y2}), (std::vector<int>{0, 30, 300, 30}));
    EXPECT_EQ(ops[0].pen_width, 2);
    EXPECT_EQ((std::vector<int>{ops[1].x1, ops[1].y1, ops[1].x2, ops[1].y2}), (std::vector<int>{300, 30, 300, 60}));
    EXPECT_EQ(ops[2].kind, DrawOp::Text);
    EXPECT_EQ(ops[2].text, "00001");
    EXPECT_EQ(ops[2].x1, 65);
    EXPECT_EQ(ops[2].y1, 4);
    EXPECT_EQ(ops[2].color, rgb(0, 0, 255));
    EXPECT_FALSE(ops[2].opaque);
    EXPECT_EQ(ops[3].text, "Dune");
    delete_recording_dc(dc);
}

// Text is placed by the top of its cell: its ink lies below y, within the cell's height.
TEST_F(GdiTest, TextHangsBelowItsPositionInTheTextColour) {
    DeviceContext* dc = create_recording_dc(200, 100);
    set_bk_mode(dc, TRANSPARENT);
    set_text_color(dc, rgb(255, 0, 0));
    text_out(dc, 10, 40, "HHHH", -1);
    TextMetrics tm;
    get_text_metrics(dc, &tm);
    const QImage& image = *dc->own_image;
    // The rows are scanned downwards, so the first row with ink sets `top` and each later one
    // moves `bottom`. The unpainted image is white, whose green is 255, so asking for low green as
    // well as high red picks out the ink alone.
    int top = -1, bottom = -1;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (image.pixelColor(x, y).red() > 200 && image.pixelColor(x, y).green() < 100) {
                if (top < 0) top = y;
                bottom = y;
            }
        }
    }
    ASSERT_GE(top, 0);
    EXPECT_GE(top, 40);
    EXPECT_LE(bottom, 40 + tm.height);
    EXPECT_LE(top, 40 + tm.internal_leading + 3);   // capitals start near the top of the cell
    delete_recording_dc(dc);
}

// The grid and the reports lay texts out in average character widths. In a fixed-pitch font every
// character advances by exactly that width, so a text of n characters ends within n widths and a
// full-length field stays inside its column.
TEST_F(GdiTest, AFixedPitchFontAdvancesByItsAverageWidth) {
    // Several sizes, because rounding a character's width to whole pixels errs differently at
    // each. A negative height asks for a character height, a positive one for a cell height.
    for (const int16_t height : {-11, -12, -13, -16, -19}) {
        SCOPED_TRACE(height);
        LogFont description{};
        description.height = height;
        description.pitch_and_family = 0x31;   // fixed pitch, modern
        std::strcpy(description.face_name, "DejaVu Sans Mono");
        Font* font = create_font(&description);
        ASSERT_NE(font, nullptr);
        DeviceContext* dc = create_recording_dc(800, 60);
        select_font(dc, font);
        set_bk_mode(dc, TRANSPARENT);
        set_text_color(dc, rgb(255, 0, 0));
        TextMetrics tm;
        get_text_metrics(dc, &tm);
        ASSERT_GT(tm.ave_char_width, 0);
        const char* forty = "MMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMM";
        text_out(dc, 10, 10, forty, -1);
        // The recorded x2 is the text's right end, so the start at 10 is taken off. With an
        // average width of 7 the forty characters must end at 10 + 280 = 290; an error of a tenth
        // of a pixel per character would already show as 4.
        EXPECT_EQ(dc_operations(dc).back().x2 - 10, 40 * tm.ave_char_width);
        EXPECT_EQ(get_text_extent(dc, forty, -1), 40 * tm.ave_char_width);
        const QImage& image = *dc->own_image;
        // The recorded numbers could agree while the glyphs are drawn elsewhere, so the ink is
        // measured too. Its last column must fall in the fortieth cell: with a width of 7, right
        // of 283 and left of 290.
        int rightmost = -1;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (image.pixelColor(x, y).red() > 150 && image.pixelColor(x, y).green() < 120) rightmost = std::max(rightmost, x);
        EXPECT_LT(rightmost, 10 + 40 * tm.ave_char_width);
        EXPECT_GT(rightmost, 10 + 39 * tm.ave_char_width);
        select_font(dc, nullptr);
        delete_recording_dc(dc);
        delete_font(font);
    }
}

TEST_F(GdiTest, OpaqueTextFillsItsCellWithTheBackgroundColour) {
    DeviceContext* dc = create_recording_dc(200, 100);
    // The background mode is not set here: the test relies on a new DC starting out opaque.
    set_bk_color(dc, rgb(0, 255, 0));
    text_out(dc, 0, 0, "W", -1);
    EXPECT_TRUE(dc_operations(dc).back().opaque);
    // The cell's corner is clear of the letter's ink, so green there comes from the fill behind
    // the text.
    EXPECT_EQ(dc->own_image->pixelColor(0, 0), QColor(0, 255, 0));
    delete_recording_dc(dc);
}

TEST_F(GdiTest, FontsFromDescriptionsAndTheirMetrics) {
    EXPECT_EQ(create_font(nullptr), nullptr);
    LogFont none{};
    EXPECT_EQ(create_font(&none), nullptr);   // nothing chosen yet: the DC keeps its default font

    DeviceContext* dc = create_recording_dc(400, 100);
    TextMetrics system{};
    get_text_metrics(dc, &system);
    EXPECT_EQ(system.height, SYSTEM_FONT_CELL_HEIGHT);
    EXPECT_GT(system.ave_char_width, 4);

    struct Case {
        int16_t height;
        int16_t weight;
        uint8_t pitch;
        const char* face;
    };
    const Case cases[] = {
        {-24, 700, 2, "Some Face Nobody Has"},   // a missing face is replaced
        {30, 400, 0, ""},                         // a cell height
        {-13, 400, 1, "Courier"},                 // fixed pitch stays fixed
    };
    for (const Case& c : cases) {
        LogFont lf{};
        lf.height = c.height;
        lf.weight = c.weight;
        lf.pitch_and_family = c.pitch;
        // `lf` starts zeroed and the copy leaves out the last byte, so the name stays terminated
        // even if it fills the field.
        std::strncpy(lf.face_name, c.face, sizeof lf.face_name - 1);
        Font* font = create_font(&lf);
        ASSERT_NE(font, nullptr) << c.height;
        Font* old = select_font(dc, font);
        // Null stands for the DC's default font. Each pass puts it back at the end, so the next
        // pass finds null again.
        EXPECT_EQ(old, nullptr);
        TextMetrics tm{};
        get_text_metrics(dc, &tm);
        // A positive height bounds the whole cell: 30 gives a cell of at most 30. A negative one
        // sizes the characters without the leading above them, so -24 gives a cell of at least 24.
        if (c.height > 0) {
            EXPECT_LE(tm.height, c.height);
        } else {
            EXPECT_GE(tm.height, -c.height);
        }
        EXPECT_EQ(font->qfont.bold(), c.weight >= 700);
        if (c.pitch == 1) {
            // The narrowest and the widest letters measure the same only if every character has
            // one advance.
            EXPECT_EQ(get_text_extent(dc, "iiii", -1), get_text_extent(dc, "WWWW", -1));
        }
        text_out(dc, 0, 0, "x", 1);
        EXPECT_EQ(dc_operations(dc).back().font_height, tm.height);
        select_font(dc, old);
        delete_font(font);
    }
    delete_recording_dc(dc);
}

TEST_F(GdiTest, BitmapsAreNotCopiedOnADcThatCannotCopyThem) {
    QTemporaryDir root;
    ASSERT_TRUE(QDir(root.path()).mkpath("bitmaps"));
    QImage picture(20, 10, QImage::Format_RGB32);
    picture.fill(Qt::blue);
    ASSERT_TRUE(picture.save(root.path() + "/bitmaps/BLUE.bmp"));
    // Must come before the load, which builds its path from the root in force: BLUE is looked for
    // as bitmaps/BLUE.bmp below it.
    set_resource_root(root.path().toLocal8Bit().constData());
    Bitmap* bitmap = load_bitmap("BLUE");
    ASSERT_NE(bitmap, nullptr);
    EXPECT_EQ(load_bitmap("MISSING"), nullptr);

    // The last argument makes a DC that lacks RC_BITBLT. Stretching onto it must leave no
    // operation behind, not merely no pixels.
    DeviceContext* plain = create_recording_dc(100, 100, false);
    EXPECT_EQ(get_device_caps(plain, RASTERCAPS) & RC_BITBLT, 0);
    stretch_bitmap(plain, {0, 0, 40, 40}, bitmap);
    EXPECT_TRUE(dc_operations(plain).empty());
    delete_recording_dc(plain);

    DeviceContext* dc = create_recording_dc(100, 100);
    EXPECT_NE(get_device_caps(dc, RASTERCAPS) & RC_BITBLT, 0);
    // The right and bottom edges are exclusive: the 20 x 10 picture is stretched to 40 x 80 and
    // its last pixel is (49, 89).
    stretch_bitmap(dc, {10, 10, 50, 90}, bitmap);
    EXPECT_EQ(dc->own_image->pixelColor(49, 89), QColor(Qt::blue));
    EXPECT_EQ(dc->own_image->pixelColor(51, 50), QColor(Qt::white));
    // Drawn at its own size from (60, 0), the picture covers x 60 to 79 and y 0 to 9, so row 11 is
    // still white.
    draw_bitmap(dc, 60, 0, bitmap);
    EXPECT_EQ(dc->own_image->pixelColor(79, 9), QColor(Qt::blue));
    EXPECT_EQ(dc->own_image->pixelColor(79, 11), QColor(Qt::white));
    delete_recording_dc(dc);
    delete_bitmap(bitmap);
}

TEST_F(GdiTest, TheProgramsPicturesLoadAtTheirSizes) {
    // The icon also tells whether the resources are there at all. Once it has loaded, a missing
    // bitmap is a failure and no longer a reason to skip.
    Icon* icon = load_icon("SHELFLOG");
    if (!icon) GTEST_SKIP() << "no program resources in this build";
    int w = 0, h = 0;
    icon_size(icon, &w, &h);
    EXPECT_EQ(w, 32);
    EXPECT_EQ(h, 32);
    delete_icon(icon);
    struct Case {
        const char* name;
        int width, height;
    };
    for (const Case& c : {Case{"WELCOME", 128, 57}, Case{"BOOKS", 200, 175}}) {
        Bitmap* b = load_bitmap(c.name);
        ASSERT_NE(b, nullptr) << c.name;
        bitmap_size(b, &w, &h);
        EXPECT_EQ(w, c.width) << c.name;
        EXPECT_EQ(h, c.height) << c.name;
        delete_bitmap(b);
    }
}

// ---- Painting a window.
std::vector<PaintInfo> paints;
// Makes the next WM_PAINT show a message box, once.
bool box_while_painting = false;

// Answers 1 for the messages it handles and 0 for the rest, which leaves those to the dialog
// manager's default.
intptr_t Paint_Proc(Window* w, uint32_t message, uintptr_t wparam, intptr_t lparam) {
    if (message == WM_INITDIALOG) return 1;
    if (message != WM_PAINT) return 0;
    PaintInfo info;
    DeviceContext* dc = begin_paint(w, &info);
    paints.push_back(info);
    select_pen(dc, {PS_SOLID, 2, rgb(255, 0, 0)});
    move_to(dc, 0, 30);
    line_to(dc, 200, 30);
    if (box_while_painting) {
        // Cleared before the box opens: the box runs a message loop of its own, and a WM_PAINT
        // arriving there would otherwise open a second box.
        box_while_painting = false;
        message_box(w, "Error in Read_Data seeking FIRST", "READ ERROR!", MB_ICONSTOP);
    }
    end_paint(w, dc);
    (void)wparam;
    (void)lparam;
    return 1;
}

// No controls, so nothing but Paint_Proc draws in the client area. With a base of 8 by 16 pixels,
// 100 x 60 dialog units come to 200 x 120 pixels, enough for the line and the marked rectangles.
constexpr DialogTemplate canvas = {"CANVAS", "Canvas", "", 0, 0, 0, 100, 60, DLG_CAPTION, nullptr, 0};

class PaintTest : public LayerTest {
protected:
    void SetUp() override {
        LayerTest::SetUp();
        paints.clear();
        box_while_painting = false;
        dlg = create_dialog_indirect(canvas, nullptr, Paint_Proc);
        ASSERT_NE(dlg, nullptr);
        // Painting is done from a posted request, so the first paint happens only when the
        // messages are processed.
        process_pending_messages();
    }
    void TearDown() override {
        destroy_window(dlg);
        LayerTest::TearDown();
    }
    Window* dlg = nullptr;
};

TEST_F(PaintTest, InvalidatingAsksForOnePaintOfTheMarkedRectangle) {
    ASSERT_FALSE(paints.empty());   // the first showing paints everything
    paints.clear();
    draw_recording_start();
    const Rect grid{0, 30, 150, 90};
    invalidate_rect(dlg, &grid, true);
    // The second call falls before the messages are processed, so it must join the request already
    // waiting and not ask for another paint.
    invalidate_rect(dlg, &grid, true);
    process_pending_messages();
    const std::vector<DrawOp> drawn = draw_recording_stop();
    ASSERT_EQ(paints.size(), 1u);
    EXPECT_TRUE(paints[0].erase);
    EXPECT_EQ(paints[0].paint.top, 30);
    EXPECT_EQ(paints[0].paint.left, 0);
    // Only the line counts as drawn: erasing the background adds no operation.
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_EQ(drawn[0].color, rgb(255, 0, 0));
    EXPECT_EQ(window_pixel(dlg, 100, 30), rgb(255, 0, 0));
    // Nothing invalid, no paint.
    process_pending_messages();
    EXPECT_EQ(paints.size(), 1u);
}

TEST_F(PaintTest, ADcOutsideThePaintMessageDrawsAtOnceWithoutAPaint) {
    paints.clear();
    DeviceContext* dc = get_dc(dlg);
    fill_rect(dc, {5, 5, 15, 15}, rgb(0, 0, 255));
    release_dc(dlg, dc);
    // Read without processing messages first, so the colour must already be there when the drawing
    // call returns.
    EXPECT_EQ(window_pixel(dlg, 10, 10), rgb(0, 0, 255));
    EXPECT_TRUE(paints.empty());
    // Erasing repaints over it with the background.
    invalidate_rect(dlg, nullptr, true);
    // The procedure's line at y 30 is well clear of (10, 10), so only the erased background can
    // show here.
    EXPECT_EQ(window_pixel(dlg, 10, 10), rgb(255, 255, 255));
}

TEST_F(PaintTest, AMessageBoxFromInsideThePaintMessageRunsAndIsAnswered) {
    // With automatic answers off, a real box opens and holds up Paint_Proc until a button is
    // pressed.
    msgbox_set_auto_answer(false);
    box_while_painting = true;
    std::string text, caption;
    // Set up beforehand, because message_box does not return to the test while the box is open.
    // The texts are read before the button closes it.
    when_modal([&](Window*) {
        modal_message_box_text(&text, &caption);
        press_message_box_button(IDOK);
    });
    invalidate_rect(dlg, nullptr, false);
    // The limit of 100 turns turns a box that never appears into a failed size check and not an
    // endless loop.
    for (int i = 0; i < 100 && msgbox_history().empty(); ++i) process_pending_messages();
    ASSERT_EQ(msgbox_history().size(), 1u);
    EXPECT_EQ(msgbox_history()[0].result, IDOK);
    EXPECT_EQ(text, "Error in Read_Data seeking FIRST");
    EXPECT_EQ(caption, "READ ERROR!");
    EXPECT_EQ(window_pixel(dlg, 100, 30), rgb(255, 0, 0));
}

TEST_F(PaintTest, ClippedTextStopsAtItsRectangle) {
    const Rect cell{10, 5, 40, 25};
    DeviceContext* dc = get_dc(dlg);
    draw_recording_start();
    set_text_color(dc, rgb(0, 0, 0));
    ext_text_out(dc, cell.left, cell.top, ETO_CLIPPED, &cell, "WWWWWWWWWW", -1);
    const std::vector<DrawOp> drawn = draw_recording_stop();
    release_dc(dlg, dc);
    ASSERT_EQ(drawn.size(), 1u);
    // The recorded right end is cut to the cell's, 40, while the recorded text stays whole.
    EXPECT_EQ(drawn[0].x2, cell.right);
    EXPECT_EQ(drawn[0].text, "WWWWWWWWWW");
    // Ink inside the cell, none to its right, where the unclipped text would run on.
    const QImage shown = dlg->canvas->grab().toImage();
    int inside = 0, beyond = 0;
    // Looks at 90 columns, x 10 to 99: those below 40 count as inside, the others as beyond. The
    // rows end at 24, so the red line at y 30 is not taken for ink.
    for (int x = cell.left; x < cell.left + 90; ++x) {
        for (int y = cell.top; y < cell.bottom; ++y) {
            if (shown.pixelColor(x, y) != QColor(Qt::white)) (x < cell.right ? inside : beyond) += 1;
        }
    }
    EXPECT_GT(inside, 0);
    EXPECT_EQ(beyond, 0);
}

}  // namespace
