#include "session/session_state.h"

#include "session/catalogue_file.h"
#include "session/dialogs.h"
#include "session/grid.h"
#include "session/grid_internal.h"
#include "session/pictures.h"
#include "session/program_windows.h"

void Session_Reset_State() {
    if (Catalogue_Handle_Open()) rf_close(&catalogue);
    Forget_Catalogue();

    grid = GridState{};
    Grid_Start_Defaults();
    grid_font = LogFont{};
    grid_font_chosen = 0;
    grid_window = nullptr;
    grid_modify_dialog = nullptr;
    grid_delete_dialog = nullptr;
    grid_read_error = nullptr;
    grid_error_text = nullptr;
    grid_error_top = -1;
    grid_error_key = 0;
    catalogue_damaged = false;
    grid_reads_held = false;
    grid_painting = false;

    Set_Dialog_Command_Handler(nullptr);
    dialog_shown = 0;
    main_window = nullptr;
    controls_bar = nullptr;
    Pictures_Forget_Reports();
}
