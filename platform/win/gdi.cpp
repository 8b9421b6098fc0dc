// Device contexts: pens, lines, text, colours, fonts and text metrics, on a QPainter.
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>
#include <QPdfWriter>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/win/dc_internal.h"
#include "platform/win/internal.h"
#include "platform/win/seams.h"
#include "platform/text/text1252.h"

namespace {

QColor qcolor(Color c) { return QColor(red_of(c), green_of(c), blue_of(c)); }

// Falls back to the system's own font of the same pitch when the preferred family is not
// installed, so a fixed-pitch request still gets the system's fixed font.
QString bundled_family(bool fixed) {
    const QString wanted = fixed ? QStringLiteral("DejaVu Sans Mono") : QStringLiteral("DejaVu Sans");
    if (QFontDatabase::hasFamily(wanted)) return wanted;
    return QFontDatabase::systemFont(fixed ? QFontDatabase::FixedFont : QFontDatabase::GeneralFont).family();
}

// Carries dc->pen over to the painter. The two are separate state, so this has to run after the
// painter begins and after each change of dc->pen while it is active.
void apply_pen(DeviceContext* dc) {
    if (dc->pen.style == PS_NULL) {
        dc->painter.setPen(Qt::NoPen);
        return;
    }
    QPen pen(qcolor(dc->pen.color));
    // Qt gives width 0 a special meaning (a cosmetic pen), so 0 is raised to 1 and both draw
    // alike.
    pen.setWidth(std::max(1, dc->pen.width));
    pen.setStyle(dc->pen.style == PS_DASH ? Qt::DashLine : dc->pen.style == PS_DOT ? Qt::DotLine : Qt::SolidLine);
    // Qt's default square cap would lengthen a line by half the pen width at both ends.
    pen.setCapStyle(Qt::FlatCap);
    dc->painter.setPen(pen);
}

}  // namespace

// Measures the 52 letters as one string; adding 26, half of 52, rounds to the nearest pixel. An
// advance of 390 gives 416 / 52 = 8, while 389 gives 7.
int average_width(const QFontMetrics& fm) {
    static const QString letters = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
    return (fm.horizontalAdvance(letters) + 26) / 52;
}

// ---- Fonts.
// A fixed-pitch face advances by a fraction of a pixel more or less than the whole-pixel average
// width the layouts count in, so n characters would end up to n fractions off n widths. A letter
// spacing of that fraction makes every character advance by exactly the average width on `device`
// (the screen when null).
void fit_fixed_pitch(QFont& font, QPaintDevice* device) {
    // QFontInfo describes the font actually matched, not the one asked for, so a proportional
    // substitute is left as it is.
    if (!QFontInfo(font).fixedPitch()) return;
    const auto advance_with = [&](qreal spacing) {
        font.setLetterSpacing(QFont::AbsoluteSpacing, spacing);
        const QFontMetricsF fm = device ? QFontMetricsF(font, device) : QFontMetricsF(font);
        return fm.horizontalAdvance(QStringLiteral("MMMMMMMMMM")) / 10;
    };
    // The spacing is counted in the font's own pixels, which a printer scales to its resolution.
    const qreal advance = advance_with(1);
    // Measured last on purpose: it leaves the spacing at 0, which is what the font keeps if the
    // condition below fails.
    const qreal bare = advance_with(0);
    const qreal per_unit = advance - bare;
    const qreal whole = std::round(bare);
    // On a screen with bare 7.8 and per_unit 1, whole is 8 and the spacing 0.2. On a printer with
    // bare 32.6 and per_unit 4, whole is 33 and the spacing 0.1, which adds the missing 0.4 pixel.
    if (whole >= 1 && per_unit > 0) font.setLetterSpacing(QFont::AbsoluteSpacing, (whole - bare) / per_unit);
}

// Finds the largest pixel size, starting from the cell height and going down, whose ascent plus
// descent fits the cell. If a font is 19 high at size 16 and first reaches 16 at size 13, a cell
// of 16 yields 13. The search stops at 1 even if that does not fit, and a zero or negative cell
// height also gives 1.
QFont font_for_cell_height(const QString& family, int cell_height, bool fixed) {
    QFont f(family.isEmpty() ? bundled_family(fixed) : family);
    f.setStyleHint(fixed ? QFont::Monospace : QFont::SansSerif);
    if (fixed) f.setFixedPitch(true);
    int pixels = std::max(1, cell_height);
    f.setPixelSize(pixels);
    while (pixels > 1 && QFontMetrics(f).height() > cell_height) {
        f.setPixelSize(--pixels);
    }
    return f;
}

// Built once, at the first call, which must come after the toolkit has started because it consults
// the font database.
QFont system_font() {
    static const QFont font = font_for_cell_height(QString(), SYSTEM_FONT_CELL_HEIGHT, false);
    return font;
}

QFont qfont_from_logfont(const LogFont& lf) {
    // One byte longer than the stored field and zero-filled, so a name that occupies all 32 bytes
    // is still terminated.
    char face[sizeof lf.face_name + 1] = {};
    std::memcpy(face, lf.face_name, sizeof lf.face_name);
    const bool fixed = (lf.pitch_and_family & 3) == 1;
    QString family = from_1252(face);
    if (family.isEmpty() || !QFontDatabase::hasFamily(family)) family = bundled_family(fixed);
    QFont f;
    // A negative height is the character size itself and is used directly: -12 gives 12 pixels. A
    // positive one is a cell height that must also hold the descent, so 16 usually ends in a
    // smaller pixel size.
    if (lf.height < 0) {
        f = QFont(family);
        f.setPixelSize(-lf.height);
    } else {
        f = font_for_cell_height(family, lf.height == 0 ? SYSTEM_FONT_CELL_HEIGHT : lf.height, fixed);
    }
    if (fixed) f.setFixedPitch(true);
    // Zero or less means normal weight; the rest is held to the 1 to 1000 that Qt accepts, so 1200
    // becomes 1000.
    f.setWeight(static_cast<QFont::Weight>(lf.weight <= 0 ? 400 : std::clamp<int>(lf.weight, 1, 1000)));
    f.setItalic(lf.italic != 0);
    f.setUnderline(lf.underline != 0);
    f.setStrikeOut(lf.strike_out != 0);
    // Keep a face's own upright style, so that a chosen face is not shown oblique.
    f.setStyleName(QString());
    return f;
}

// The caller owns the result and releases it with delete_font. The letter spacing is fitted to the
// screen here, so a fixed-pitch font used on another device has to be fitted again for that
// device.
Font* create_font(const LogFont* description) {
    if (!description) return nullptr;
    if (description->face_name[0] == 0 && description->height == 0) return nullptr;
    auto* font = new Font;
    font->description = *description;
    font->qfont = qfont_from_logfont(*description);
    fit_fixed_pitch(font->qfont, nullptr);
    return font;
}

void delete_font(Font* font) { delete font; }

// ---- DCs.
DeviceContext* dc_on_image(QImage* image, Window* w, const QRegion* clip) {
    // The painter keeps a pointer to the image, so the image must stay in place until dc_free ends
    // the painting.
    auto* dc = new DeviceContext;
    dc->target = DeviceContext::Image;
    dc->image = image;
    dc->window = w;
    dc->painter.begin(image);
    // Without a clip region the whole image can be painted.
    if (clip) dc->painter.setClipRegion(*clip);
    dc->default_font = system_font();
    dc->painter.setFont(dc->default_font);
    apply_pen(dc);
    return dc;
}

// Ends the painting first, so that the painter lets go of its device before the context is
// destroyed.
void dc_free(DeviceContext* dc) {
    if (!dc) return;
    if (dc->painter.isActive()) dc->painter.end();
    delete dc;
}

// The gate that the drawing functions below pass before they paint. It can itself start a printer
// page, so call it only when about to draw, not as a mere query. Once a new page has failed, the
// context refuses all further drawing.
bool dc_ready(DeviceContext* dc) {
    if (!dc) return false;
    if (dc->target == DeviceContext::Printer) {
        if (!dc->doc_started || dc->failed) return false;
        // The new page is opened by the first drawing that needs it, so a pending page on which
        // nothing is drawn is not added to the output.
        if (dc->page_pending) {
            dc->page_pending = false;
            if (!dc->printer->newPage()) {
                dc->failed = true;
                return false;
            }
        }
    }
    return dc->painter.isActive();
}

// Draws at once and, for a printer job of several copies, also stores the closure in playing_page.
// The closure then outlives this call, so it must capture values, never references to the caller's
// data, and must set the pen and font it needs itself.
void dc_paint(DeviceContext* dc, std::function<void(QPainter&)> draw) {
    draw(dc->painter);
    if (dc->target == DeviceContext::Printer && dc->copies > 1) dc->playing_page.push_back(std::move(draw));
}

// The context holds just a pointer to the selected font, so that font must exist for as long as it
// is selected.
const QFont& dc_font(const DeviceContext* dc) { return dc->font ? dc->font->qfont : dc->default_font; }


// The pen is stored even while the painter is inactive. The returned copy can be passed back to
// restore the earlier pen.
Pen select_pen(DeviceContext* dc, const Pen& pen) {
    if (!dc) return BLACK_PEN;
    const Pen before = dc->pen;
    dc->pen = pen;
    if (dc->painter.isActive()) apply_pen(dc);
    return before;
}

// Nothing reaches the painter here; ext_text_out reads the colour when it draws, so text already
// drawn is unaffected.
Color set_text_color(DeviceContext* dc, Color color) {
    if (!dc) return 0;
    const Color before = dc->text_color;
    dc->text_color = color;
    return before;
}

Color set_bk_color(DeviceContext* dc, Color color) {
    if (!dc) return 0;
    const Color before = dc->bk_color;
    dc->bk_color = color;
    return before;
}

BackgroundMode set_bk_mode(DeviceContext* dc, BackgroundMode mode) {
    if (!dc) return OPAQUE;
    const BackgroundMode before = dc->bk_mode;
    dc->bk_mode = mode;
    return before;
}

MapMode set_map_mode(DeviceContext* dc, MapMode mode) {
    if (!dc) return MM_TEXT;
    const MapMode before = dc->map_mode;
    dc->map_mode = mode;
    return before;
}

// A null result means the default font was in use, and passing it back selects that font again.
Font* select_font(DeviceContext* dc, Font* font) {
    if (!dc) return nullptr;
    Font* before = dc->font;
    dc->font = font;
    if (dc->painter.isActive()) dc->painter.setFont(dc_font(dc));
    return before;
}

void get_text_metrics(DeviceContext* dc, TextMetrics* tm) {
    if (!tm) return;
    *tm = {};
    if (!dc) return;
    // Metrics depend on the device's resolution. A printer context whose painter is not active yet
    // is measured on the printer itself, not on the screen.
    QPaintDevice* device = dc->painter.isActive() ? dc->painter.device() : nullptr;
    if (!device && dc->target == DeviceContext::Printer) device = dc->printer.get();
    const QFontMetrics fm = device ? QFontMetrics(dc_font(dc), device) : QFontMetrics(dc_font(dc));
    tm->height = fm.height();
    tm->ascent = fm.ascent();
    tm->descent = fm.descent();
    const QFont& f = dc_font(dc);
    // Internal leading is the part of the cell beyond the character size: pixel size 13 in a cell
    // 16 high leaves 3. For a printer, ascent plus descent stands in for that size, which makes
    // the leading 0.
    const int em = f.pixelSize() > 0 && dc->target != DeviceContext::Printer ? f.pixelSize() : fm.ascent() + fm.descent();
    tm->internal_leading = std::max(0, fm.height() - em);
    tm->external_leading = std::max(0, fm.leading());
    tm->ave_char_width = average_width(fm);
    tm->max_char_width = fm.maxWidth();
}

int get_text_extent(DeviceContext* dc, const char* text, int length) {
    if (!dc || !text) return 0;
    QPaintDevice* device = dc->painter.isActive() ? dc->painter.device() : nullptr;
    const QFontMetrics fm = device ? QFontMetrics(dc_font(dc), device) : QFontMetrics(dc_font(dc));
    return fm.horizontalAdvance(from_1252(text, length));
}

int get_device_caps(DeviceContext* dc, int index) {
    if (!dc) return 0;
    QPaintDevice* device = dc->target == DeviceContext::Printer ? static_cast<QPaintDevice*>(dc->printer.get())
                                                                : dc->painter.device();
    switch (index) {
        case HORZRES:
            if (dc->target == DeviceContext::Printer) {
                // The area inside the page margins, converted to pixels at the printer's
                // resolution.
                return dc->printer->pageLayout().paintRectPixels(dc->printer->resolution()).width();
            }
            return device ? device->width() : 0;
        case VERTRES:
            if (dc->target == DeviceContext::Printer) {
                return dc->printer->pageLayout().paintRectPixels(dc->printer->resolution()).height();
            }
            return device ? device->height() : 0;
        case LOGPIXELSX:
            return dc->target == DeviceContext::Printer ? dc->printer->resolution() : SCREEN_DPI;
        case LOGPIXELSY:
            return dc->target == DeviceContext::Printer ? dc->printer->resolution() : SCREEN_DPI;
        case RASTERCAPS:
            // Reports the same flag that draw_bitmap and stretch_bitmap test, so callers can ask
            // beforehand whether bitmaps will appear.
            return dc->can_copy_bitmaps ? (RC_BITBLT | RC_STRETCHBLT) : 0;
        default:
            return 0;
    }
}

// ---- Drawing.
void move_to(DeviceContext* dc, int x, int y) {
    if (dc) dc->position = QPoint(x, y);
}

// A PS_NULL pen paints nothing, yet the line is still recorded and the current position still
// moves, so a chain of calls continues from the right point.
void line_to(DeviceContext* dc, int x, int y) {
    if (!dc_ready(dc)) return;
    const QPoint from = dc->position;
    if (dc->pen.style != PS_NULL) {
        const QLineF line(from, QPointF(x, y));
        // The pen is captured as it is now, so a later replay does not pick up a pen selected
        // since.
        dc_paint(dc, [pen = dc->painter.pen(), line](QPainter& p) {
            p.setPen(pen);
            p.drawLine(line);
        });
    }
    record_op(dc, {DrawOp::Line, from.x(), from.y(), x, y, dc->pen.color, dc->pen.width, {}, {}, 0, false});
    dc->position = QPoint(x, y);
}

void text_out(DeviceContext* dc, int x, int y, const char* text, int length) {
    ext_text_out(dc, x, y, 0, nullptr, text, length);
}

void ext_text_out(DeviceContext* dc, int x, int y, uint32_t options, const Rect* clip, const char* text, int length) {
    if (!text || !dc_ready(dc)) return;
    const bool clipped = (options & ETO_CLIPPED) && clip;
    // The length is settled here because both the conversion and the recorded string below need
    // the actual byte count.
    const int n = length < 0 ? static_cast<int>(std::strlen(text)) : length;
    const QString s = from_1252(text, n);
    const QFontMetrics fm = dc->painter.fontMetrics();
    const int width = fm.horizontalAdvance(s);
    const QRect cell(x, y, width, fm.height());
    const bool opaque = dc->bk_mode == OPAQUE;
    const QRect clip_rect = clipped ? QRect(clip->left, clip->top, clip->width(), clip->height()) : QRect();
    dc_paint(dc, [font = dc->painter.font(), cell, opaque, bk = qcolor(dc->bk_color), ink = qcolor(dc->text_color),
                  at = QPoint(x, y + fm.ascent()), s, clip_rect](QPainter& p) {
        if (!clip_rect.isNull()) {
            p.save();
            // Intersecting keeps the clip the context already has, such as the invalid region;
            // replacing it would let text spill outside.
            p.setClipRect(clip_rect, Qt::IntersectClip);
        }
        if (opaque) p.fillRect(cell, bk);
        const QPen saved = p.pen();
        p.setFont(font);
        p.setPen(ink);
        p.drawText(at, s);
        // line_to takes its pen from the painter, so the text colour must not be left behind
        // there.
        p.setPen(saved);
        if (!clip_rect.isNull()) p.restore();
    });
    // Skips building the strings below when nothing is recording.
    if (!drawing_recorded()) return;
    // With x 10, width 100 and a clip ending at 80, the recorded right edge is 80 instead of 110.
    const int right = clipped ? std::min(x + width, clip->right) : x + width;
    const int bottom = clipped ? std::min(y + fm.height(), clip->bottom) : y + fm.height();
    DrawOp op{DrawOp::Text, x, y, right, bottom, dc->text_color, 0,
              std::string(text, static_cast<size_t>(n)), QFontInfo(dc_font(dc)).family().toStdString(),
              fm.height(), dc->bk_mode == OPAQUE};
    record_op(dc, op);
}

void fill_rect(DeviceContext* dc, const Rect& r, Color color) {
    if (!dc_ready(dc)) return;
    // The right and bottom edges are exclusive: left 10 and right 30 fill 20 pixels, 10 to 29.
    dc_paint(dc, [rect = QRect(r.left, r.top, r.right - r.left, r.bottom - r.top), fill = qcolor(color)](QPainter& p) {
        p.fillRect(rect, fill);
    });
    record_op(dc, {DrawOp::Fill, r.left, r.top, r.right, r.bottom, color, 0, {}, {}, 0, false});
}

void draw_icon(DeviceContext* dc, int x, int y, const Icon* icon) {
    if (!icon || !dc_ready(dc)) return;
    const QPixmap& pixmap = icon_pixmap(icon);
    // Captures the pixmap by value; Qt shares the pixels, so the copy is cheap and stays valid for
    // a replay even if the icon is deleted first.
    dc_paint(dc, [x, y, pixmap](QPainter& p) { p.drawPixmap(x, y, pixmap); });
    record_op(dc, {DrawOp::IconImage, x, y, x + pixmap.width(), y + pixmap.height(), 0, 0, {}, {}, 0, false});
}

void draw_bitmap(DeviceContext* dc, int x, int y, const Bitmap* bitmap) {
    // The bitmap capability is tested before dc_ready, so a refused bitmap does not open a pending
    // printer page.
    if (!bitmap || !dc || !dc->can_copy_bitmaps || !dc_ready(dc)) return;
    const QImage& image = bitmap_image(bitmap);
    dc_paint(dc, [x, y, image](QPainter& p) { p.drawImage(x, y, image); });
    record_op(dc, {DrawOp::BitmapImage, x, y, x + image.width(), y + image.height(), 0, 0, {}, {}, 0, false});
}

void stretch_bitmap(DeviceContext* dc, const Rect& dest, const Bitmap* bitmap) {
    if (!bitmap || !dc || !dc->can_copy_bitmaps || !dc_ready(dc)) return;
    const QRect target(dest.left, dest.top, dest.right - dest.left, dest.bottom - dest.top);
    // Drawing into a rectangle makes Qt scale the image to fill it, without keeping its
    // proportions.
    dc_paint(dc, [target, image = bitmap_image(bitmap)](QPainter& p) { p.drawImage(target, image); });
    record_op(dc, {DrawOp::BitmapImage, dest.left, dest.top, dest.right, dest.bottom, 0, 0, {}, {}, 0, false});
}

