/*
 * Lets the user edit the grid's font description in the picker and keeps the request, with any
 * accepted size, colour and type, in font_settings.
 */
#include "features/fonts.h"

#include "session/dialogs.h"
#include "session/grid.h"

FontSettings font_settings{};

void Choose_Grid_Font(Window* owner) {
    dialog_shown = 1;
    // Clearing the record first means that a cancelled picker leaves size and colour at 0, not at
    // the previous answer.
    font_settings = FontSettings{};
    font_settings.struct_size = FONT_SETTINGS_BYTES;
    font_settings.flags = GRID_FONT_FLAGS;
    font_settings.font_type = SCREEN_FONTTYPE;
    font_settings.size_min = GRID_FONT_SIZE_MIN;
    font_settings.size_max = GRID_FONT_SIZE_MAX;

    ChooseFont request{};
    request.log_font = &grid_font;
    request.flags = GRID_FONT_FLAGS;
    request.font_type = SCREEN_FONTTYPE;
    request.size_min = GRID_FONT_SIZE_MIN;
    request.size_max = GRID_FONT_SIZE_MAX;
    if (choose_font(owner, request)) {
        font_settings.point_size = static_cast<int16_t>(request.point_size);
        font_settings.color = request.color;
        font_settings.font_type = request.font_type;
    }
    grid_font_chosen = 1;
    Refresh_Grid();
}
