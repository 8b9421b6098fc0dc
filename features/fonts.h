// The grid font command: the font picker's settings record, kept for the configuration file, and
// the command that edits the grid's font description with the picker.
#pragma once

#include <cstdint>

#include "platform/win/win.h"

// What the font command asks of the picker.
constexpr uint32_t GRID_FONT_FLAGS = CF_SCREENFONTS | CF_INITTOLOGFONTSTRUCT | CF_LIMITSIZE;   // 0x2041
constexpr int GRID_FONT_SIZE_MIN = 7;     // points
constexpr int GRID_FONT_SIZE_MAX = 72;
constexpr uint32_t FONT_SETTINGS_BYTES = 46;   // the record's stored size, also its struct_size

// The font picker's settings record as the configuration file stores it (layout in config.h). The
// owner, device, font-description pointer, hook, template, instance and style members of the stored
// record are handles of the run that wrote them; they are kept only to be written back unchanged.
struct FontSettings {
    uint32_t struct_size;      // FONT_SETTINGS_BYTES once the font command has run, else 0
    uint16_t owner;
    uint16_t device;
    uint32_t log_font;         // the font description member; re-pointed at the grid font on load
    int16_t point_size;        // tenths of a point, as the picker answered
    uint32_t flags;            // GRID_FONT_FLAGS
    uint32_t color;            // the colour the picker answered
    uint32_t custom_data;
    uint32_t hook;
    uint32_t template_name;
    uint16_t instance;
    uint32_t style;
    uint16_t font_type;        // SCREEN_FONTTYPE
    int16_t size_min;          // GRID_FONT_SIZE_MIN
    int16_t size_max;          // GRID_FONT_SIZE_MAX
};

// The settings record of the last font command (all zero until the command has run once).
extern FontSettings font_settings;

// Menu Fonts...: the font picker owned by `owner` edits the grid font description in place; the
// grid is repainted whatever the user chose.
void Choose_Grid_Font(Window* owner);
