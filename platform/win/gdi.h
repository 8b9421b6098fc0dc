// Painting: device contexts with pens, lines, text, colours and fonts; icons and bitmaps; the
// invalid region and the paint message.
//
// A device context (DC) draws on a window, a picture control (WM_DRAWITEM), a printer page
// (printer.h) or a recording surface for tests (testing.h). Coordinates are device pixels with (0, 0)
// at the top-left of the client area; text is placed by the top-left corner of its cell, as the
// program's layout expects. Every DC also keeps a list of what it drew (testing.h reads it).
//
// Windows keep what was drawn on them: a DC from get_dc draws at once, outside the paint message, and
// a paint message is sent only for what invalidate_rect marked (or what the window never painted).
#pragma once

#include <cstdint>

#include "platform/win/window.h"

struct DeviceContext;   // opaque
struct Font;            // opaque, from create_font
struct Icon;            // opaque, from load_icon
struct Bitmap;          // opaque, from load_bitmap

// 32-bit RGB: red in the low byte, then green, then blue, then 0.
using Color = uint32_t;
constexpr Color rgb(uint8_t r, uint8_t g, uint8_t b) {
    return static_cast<Color>(r) | (static_cast<Color>(g) << 8) | (static_cast<Color>(b) << 16);
}
constexpr uint8_t red_of(Color c) { return static_cast<uint8_t>(c & 0xFF); }
constexpr uint8_t green_of(Color c) { return static_cast<uint8_t>((c >> 8) & 0xFF); }
constexpr uint8_t blue_of(Color c) { return static_cast<uint8_t>((c >> 16) & 0xFF); }

// A font description with the layout of the 16-bit LOGFONT that configuration files store
// (all little-endian, 50 bytes):
//   0 height (int16: < 0 character height in pixels, > 0 cell height, 0 default)
//   2 width (int16, 0 = default)   4 escapement   6 orientation   8 weight (int16, 400 normal, 700 bold)
//  10 italic  11 underline  12 strike_out  13 char_set  14 out_precision  15 clip_precision
//  16 quality  17 pitch_and_family (low 2 bits: 1 fixed, 2 variable)  18 face_name[32], NUL-terminated
struct LogFont {
    int16_t height;
    int16_t width;
    int16_t escapement;
    int16_t orientation;
    int16_t weight;
    uint8_t italic;
    uint8_t underline;
    uint8_t strike_out;
    uint8_t char_set;
    uint8_t out_precision;
    uint8_t clip_precision;
    uint8_t quality;
    uint8_t pitch_and_family;
    char face_name[32];
};
static_assert(sizeof(LogFont) == 50, "LogFont keeps the stored 50-byte layout");
constexpr int LOGFONT_BYTES = 50;

struct TextMetrics {
    int height;             // ascent + descent
    int ascent;
    int descent;
    int internal_leading;
    int external_leading;
    int ave_char_width;     // average width of "A".."Z" and "a".."z"
    int max_char_width;
};

enum PenStyle : int { PS_SOLID = 0, PS_DASH = 1, PS_DOT = 2, PS_NULL = 5 };
struct Pen {
    PenStyle style;
    int width;      // pixels; 0 and 1 both draw one pixel
    Color color;
};
constexpr Pen BLACK_PEN{PS_SOLID, 1, 0};

enum BackgroundMode : int { TRANSPARENT = 1, OPAQUE = 2 };
enum MapMode : int { MM_TEXT = 1 };

// get_device_caps indexes and the raster capability bits.
enum : int { HORZRES = 1, VERTRES, LOGPIXELSX, LOGPIXELSY, RASTERCAPS };
enum : int { RC_BITBLT = 1, RC_STRETCHBLT = 2 };

// ---- Paint message and invalid region.
struct PaintInfo {
    Rect paint;     // the rectangle to paint (the invalid region's bounds)
    bool erase;     // the background was erased before WM_PAINT (invalidate_rect's `erase`)
};
// In WM_PAINT: a DC clipped to the invalid region, which is then valid. end_paint releases it.
DeviceContext* begin_paint(Window* window, PaintInfo* info);
void end_paint(Window* window, DeviceContext* dc);
// Marks a rectangle of the client area (null: all of it) for the next paint message; `erase` fills
// it with the window's background first.
void invalidate_rect(Window* window, const Rect* rect, bool erase);

// A DC on a window's client area, outside the paint message; what it draws shows at once.
DeviceContext* get_dc(Window* window);
void release_dc(Window* window, DeviceContext* dc);

// ---- State of a DC. Each setter returns the previous value.
Pen select_pen(DeviceContext* dc, const Pen& pen);
Color set_text_color(DeviceContext* dc, Color color);
Color set_bk_color(DeviceContext* dc, Color color);
BackgroundMode set_bk_mode(DeviceContext* dc, BackgroundMode mode);
MapMode set_map_mode(DeviceContext* dc, MapMode mode);
// Selects a font (null: the DC's default font, the system font); returns the previous selection.
Font* select_font(DeviceContext* dc, Font* font);
void get_text_metrics(DeviceContext* dc, TextMetrics* metrics);
int get_text_extent(DeviceContext* dc, const char* text, int length);   // width in pixels
int get_device_caps(DeviceContext* dc, int index);

// ---- Drawing.
void move_to(DeviceContext* dc, int x, int y);
void line_to(DeviceContext* dc, int x, int y);           // with the pen, from the current position
// Text in Windows-1252, `length` bytes (-1: up to the NUL), its cell's top-left at (x, y), in the
// text colour; in OPAQUE mode the cell is filled with the background colour first.
void text_out(DeviceContext* dc, int x, int y, const char* text, int length);
// text_out kept inside `clip` with ETO_CLIPPED: what would reach beyond the rectangle is not drawn.
// The recorded text's x2 and y2 end at the rectangle.
enum : uint32_t { ETO_CLIPPED = 4 };
void ext_text_out(DeviceContext* dc, int x, int y, uint32_t options, const Rect* clip, const char* text, int length);
void fill_rect(DeviceContext* dc, const Rect& rect, Color color);
void draw_icon(DeviceContext* dc, int x, int y, const Icon* icon);
// A bitmap at its own size with its top-left at (x, y), or stretched into `dest`. Nothing is drawn
// on a DC without RC_BITBLT.
void draw_bitmap(DeviceContext* dc, int x, int y, const Bitmap* bitmap);
void stretch_bitmap(DeviceContext* dc, const Rect& dest, const Bitmap* bitmap);

// ---- Fonts. create_font answers null for a null description or one whose face is empty and whose
// height is 0 (nothing chosen yet); the caller then keeps the DC's default font. A face the system
// lacks is replaced by the closest one (fixed-pitch stays fixed-pitch).
Font* create_font(const LogFont* description);
void delete_font(Font* font);   // must not be selected in a DC

// ---- Icons and bitmaps from the program's embedded resources (resources.h). Null when missing.
Icon* load_icon(const char* name);
void delete_icon(Icon* icon);
Bitmap* load_bitmap(const char* name);
void delete_bitmap(Bitmap* bitmap);
void bitmap_size(const Bitmap* bitmap, int* width, int* height);
void icon_size(const Icon* icon, int* width, int* height);
