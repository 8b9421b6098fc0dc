// The colour, font and print set-up pickers. Tests answer them with scripted results instead of
// showing them (testing.h); the program sees no difference.
#pragma once

#include <cstdint>

#include "platform/win/gdi.h"
#include "platform/win/window.h"

// ---- Colour picker.
enum : uint32_t { CC_RGBINIT = 0x1, CC_FULLOPEN = 0x2, CC_PREVENTFULLOPEN = 0x4 };
struct ChooseColor {
    Color color;            // in: the initial colour (with CC_RGBINIT); out: the colour chosen
    Color* custom_colors;   // 16 custom colours the picker shows and may change; may be null
    uint32_t flags;         // CC_*
};
// True when the user confirmed a colour (request.color holds it); false when cancelled.
bool choose_color(Window* owner, ChooseColor& request);

// ---- Font picker. The flag values are those that configuration files store with the request.
enum : uint32_t {
    CF_SCREENFONTS = 0x1,
    CF_PRINTERFONTS = 0x2,
    CF_INITTOLOGFONTSTRUCT = 0x40,
    CF_LIMITSIZE = 0x2000,
};
enum : uint16_t { SCREEN_FONTTYPE = 0x2000 };
struct ChooseFont {
    LogFont* log_font;      // in (with CF_INITTOLOGFONTSTRUCT) and out: the font description
    uint32_t flags;         // CF_*
    int point_size;         // out: the chosen size in tenths of a point
    Color color;            // out: black (the picker offers no colour)
    uint16_t font_type;     // out: SCREEN_FONTTYPE
    int size_min, size_max; // in points, with CF_LIMITSIZE
};
// True when the user confirmed; *request.log_font then describes the chosen font (height negative:
// the character height in screen pixels). On cancel the description is left unchanged.
bool choose_font(Window* owner, ChooseFont& request);

// ---- Print set-up. Returns a printer DC (printer.h) when the user confirms. The dialog offers the
// print queues and "Print to File (PDF)", copies, the paper (A4 or Letter) and the orientation; it
// never offers a page range or a selection (the program prints whole documents), so PD_NOSELECTION
// and PD_NOPAGENUMS only say what the caller expects. PD_HIDEPRINTTOFILE leaves Print to File out
// unless there is no queue at all.
enum : uint32_t {
    PD_RETURNDC = 1u << 0,
    PD_NOSELECTION = 1u << 1,
    PD_NOPAGENUMS = 1u << 2,
    PD_HIDEPRINTTOFILE = 1u << 3,
};
struct PrintDialogRequest {
    uint32_t flags;             // PD_*
    DeviceContext* printer_dc;  // out (with PD_RETURNDC): delete it with delete_dc
};
bool print_dialog(Window* owner, PrintDialogRequest& request);
