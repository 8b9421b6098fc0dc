#include "shell/frame.h"

#include "features/about.h"
#include "features/config.h"
#include "shell/controls_bar.h"
#include "session/dialogs.h"
#include "shell/dispatch.h"
#include "features/exit_dialog.h"
#include "features/features_state.h"
#include "session/catalogue_file.h"
#include "engine/rf_cache.h"
#include "session/grid.h"
#include "session/pictures.h"
#include "features/delete_dialog.h"
#include "features/modify_dialog.h"

const AcceleratorTable* shortcut_table = nullptr;
DialogProc controls_bar_proc = nullptr;

namespace {

void open_modify(Window* owner) { Open_Modify_Dialog(owner); }
void open_delete(Window* owner) { Open_Delete_Dialog(owner); }

void on_create(Window* window) {
    main_window = window;
    Show_About(window);
    // A second copy leaves the configuration and the catalogue it names to the copy that runs: it
    // only says that one runs already (Start_Program) and ends.
    if (!previous_instance()) Load_Configuration();
    if (Create_Controls_Bar(CONTROLS_TEMPLATE, BLD_MAINWINCONTROLSCLPROC) == nullptr) {
        Report_Resource_Error(window, STR_CANNOT_CREATE_DIALOG, CONTROLS_TEMPLATE, MB_ICONERROR);
    }
}

}  // namespace

intptr_t BLDMAINWNDPROC(Window* window, uint32_t message, uintptr_t wparam, intptr_t lparam) {
    switch (message) {
    case WM_CREATE:
        on_create(window);
        return 0;
    case WM_DESTROY:
        // After EXIT the catalogue is closed already.
        if (Catalogue_Handle_Open()) Close_Catalogue(window);
        post_quit_message(0);
        return def_window_proc(window, message, wparam, lparam);
    case WM_CLOSE:
        if (Exit_Program(window)) destroy_window(window);
        return 0;
    case WM_QUERYENDSESSION:
        // 1 lets the session end and 0 holds it back; the window is not destroyed here.
        return Exit_Program(window);
    case WM_COMMAND:
        Dispatch_Command(window, message, wparam, lparam);
        return 0;
    case WM_HSCROLL:
        Grid_HScroll(window, static_cast<uint16_t>(wparam), static_cast<uint16_t>(lparam & 0xFFFF));
        return 0;
    case WM_VSCROLL:
        Grid_VScroll(window, static_cast<uint16_t>(wparam), static_cast<uint16_t>(lparam & 0xFFFF));
        return 0;
    case WM_SIZE:
        // The bar, and the grid painted into it, take the whole client area as it grows or shrinks.
        if (controls_bar != nullptr && wparam != SIZE_MINIMIZED) {
            move_window(controls_bar, 0, 0, mouse_x(lparam), mouse_y(lparam), true);
            grid.client = get_client_rect(window);
            Compute_Layout();
            Refresh_Grid();
        }
        return 0;
    case WM_SETFOCUS:
        if (controls_bar != nullptr) set_focus(controls_bar);
        return 0;
    case WM_PICTURE_REPORT:
        Show_Picture_Report();
        return 0;
    default:
        return def_window_proc(window, message, wparam, lparam);
    }
}

bool Frame_Key_Hook(const Message& message) {
    if (message.message != WM_KEYDOWN) return false;
    // The grid has first call: a key it takes is not tried as a shortcut as well.
    return Grid_Key(message) != 0 || Translate_Shortcuts(message);
}

void Register_Frame_Handlers() {
    Set_Dialog_Command_Handler(Dispatch_Command);
    grid_modify_dialog = open_modify;
    grid_delete_dialog = open_delete;
}

Window* Start_Program(ShowState show_state) {
    // Each copy of the program is a process of its own and registers the class once for itself;
    // an earlier copy is looked for first, so that this one refuses to start without reading the
    // configuration or opening the catalogue the earlier one holds.
    const bool earlier_copy = previous_instance();
    static bool class_registered = false;
    if (!class_registered) {
        static const WindowClass main_class{MAIN_CLASS, BLDMAINWNDPROC, PROGRAM_RESOURCE, PROGRAM_RESOURCE};
        if (!register_class(main_class)) return nullptr;
        class_registered = true;
    }

    Register_Frame_Handlers();
    Grid_Start_Defaults();
    // Before any catalogue is open: the program keeps its memory low rather than a large
    // catalogue's every block at hand (refused, and harmless, while a file is still cached).
    rf_set_cache_blocks(CATALOGUE_CACHE_BLOCKS);
    play_sound_async(START_SOUND);
    Window* window = create_window(MAIN_CLASS, MAIN_TITLE, MAIN_STYLE, MAIN_X, MAIN_Y, MAIN_WIDTH, MAIN_HEIGHT,
                                   nullptr);
    if (window == nullptr) return nullptr;
    show_window(window, show_state);
    update_window(window);
    shortcut_table = load_accelerators(PROGRAM_RESOURCE);

    if (earlier_copy) {
        message_box(window, ALREADY_RUNNING_TEXT, ALREADY_RUNNING_CAPTION, MB_ICONEXCLAMATION);
        post_quit_message(0);
    }
    set_key_hook(Frame_Key_Hook);
    return window;
}

void Program_Reset_State() {
    Features_Reset_State();
    shortcut_table = nullptr;
    controls_bar_proc = nullptr;
    Controls_Bar_Reset_State();
}

int Shelflog_WinMain(ShowState show_state) {
    if (Start_Program(show_state) == nullptr) return 0;
    const int code = run_message_loop();
    set_key_hook(nullptr);
    return code;
}
