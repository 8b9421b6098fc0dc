#include "features/catalogue_open.h"

#include <cstdio>
#include <cstring>

#include "platform/dos/dos.h"
#include "session/catalogue_file.h"
#include "session/dialogs.h"
#include "session/grid.h"

char open_file_spec[OPEN_SPEC_SIZE] = "*.db";
char open_default_extension[OPEN_SPEC_SIZE] = ".db";
char open_directory_prefix[OPEN_SPEC_SIZE] = "";

void Open_Reset_Filters() {
    Copy_Bounded(open_file_spec, OPEN_SPEC_SIZE, "*.db");
    Copy_Bounded(open_default_extension, OPEN_SPEC_SIZE, ".db");
    open_directory_prefix[0] = '\0';
}

namespace {

char pending_name[CATALOGUE_NAME_SIZE];


// A name longer than a catalogue's name may be (current_file and config.dat hold it) is refused
// with its cause; nothing is closed and the dialog stays open for a shorter one.
void show_name_too_long(Window* owner) {
    char text[128];
    std::snprintf(text, sizeof text, "File name too long: a DataBase name holds at most %d characters, its extension included.",
                  CATALOGUE_NAME_SIZE - 1);
    message_box(owner, text, "Open Error", MB_ICONERROR);
}

// Lists prefix + file spec with drives and directories and shows the current directory. The listing
// makes the prefix's directory the current one, so a relative prefix is used up by it.
void refresh_file_list(Window* dialog) {
    char spec[OPEN_SPEC_SIZE * 2];
    spec[0] = '\0';
    Append_Bounded(spec, sizeof spec, open_directory_prefix);
    Append_Bounded(spec, sizeof spec, open_file_spec);
    dlg_dir_list(dialog, spec, sizeof spec, IDC_OPEN_LIST, IDC_OPEN_DIRECTORY);
    if (open_directory_prefix[0] != '/') open_directory_prefix[0] = '\0';
    set_dlg_item_text(dialog, IDC_OPEN_NAME, open_file_spec);
}

// A name with a wildcard is a new filter: its directory part, its file part and, when the file
// part's extension is plain, the default extension.
void take_filter(Window* dialog, const char* text) {
    const char* slash = std::strrchr(text, '/');
    const char* file = slash != nullptr ? slash + 1 : text;
    if (file[0] != '\0' && std::strlen(file) < OPEN_SPEC_SIZE) Copy_Bounded(open_file_spec, OPEN_SPEC_SIZE, file);
    if (slash != nullptr) {
        const size_t length = static_cast<size_t>(slash - text) + 1;
        if (length < OPEN_SPEC_SIZE) {
            std::memcpy(open_directory_prefix, text, length);
            open_directory_prefix[length] = '\0';
        }
    }
    const char* extension = std::strchr(open_file_spec, '.');
    if (extension != nullptr && std::strpbrk(extension, "*?") == nullptr) {
        Copy_Bounded(open_default_extension, OPEN_SPEC_SIZE, extension);
    }
    refresh_file_list(dialog);
    // Selected, as at the start: the name typed next replaces the filter instead of extending it.
    edit_set_sel(dialog, IDC_OPEN_NAME, 0, -1);
}

void load(Window* dialog) {
    const Cursor old_cursor = set_cursor(CURSOR_WAIT);
    // One byte more than a name may hold tells a name that does not fit from one that does.
    char text[CATALOGUE_NAME_SIZE + 1];
    get_dlg_item_text(dialog, IDC_OPEN_NAME, text, sizeof text);
    if (std::strpbrk(text, "*?") != nullptr) {
        take_filter(dialog, text);
    } else if (text[0] != '\0') {
        bool fits = std::strlen(text) < CATALOGUE_NAME_SIZE && Copy_Bounded(pending_name, sizeof pending_name, text);
        if (fits) fits = Complete_Open_Name(pending_name, sizeof pending_name);
        if (!fits) {
            show_name_too_long(dialog);
            set_cursor(old_cursor);
            return;
        }
        Open_Catalogue_Named(dialog, pending_name);
        end_dialog(dialog, 1);
    } else {
        message_box(dialog, "No filename specified.", nullptr, MB_ICONERROR);
    }
    set_cursor(old_cursor);
}

}  // namespace

namespace {

// A file (not a folder) of that name, as the program holds names.
bool is_file(const char* name) {
    const DosNameState state = dos_name_state(Disk_Name(name).text);
    return state != DOS_NAME_MISSING && state != DOS_NAME_DIRECTORY;
}

}  // namespace

bool Complete_Open_Name(char* name, int size) {
    // A name that is a file as typed is that file: New makes catalogues under the name typed, with
    // or without an extension, and the list shows them so.
    if (is_file(name)) return true;
    const size_t length = std::strlen(name);
    const char* last_part = std::strrchr(name, '/');
    last_part = last_part != nullptr ? last_part + 1 : name;
    if (std::strchr(last_part, '.') == nullptr) return Append_Bounded(name, size, open_default_extension);
    // A full stop at the end means "no extension": the name without it, where that is a file.
    if (length > 1 && name[length - 1] == '.') {
        name[length - 1] = '\0';
        if (!is_file(name)) name[length - 1] = '.';
    }
    return true;
}

void Show_Opened_Grid() {
    Grid_Forget_Read_Errors();
    Count_Records();
    grid.left_column = 0;
    grid.top = 0;
    Grid_Home_Scroll_Bars();
    // Before the Controls bar exists the font is measured on the main window.
    if (Window* measured = grid_window != nullptr ? grid_window : Grid_Main_Window()) {
        if (DeviceContext* dc = get_dc(measured)) {
            Measure_Grid_Font(dc);
            release_dc(measured, dc);
        }
    }
    Compute_Layout();
    if (grid.highlight > grid.last) grid.highlight = grid.last;
    Refresh_Grid();
    Window* owner = grid_window != nullptr ? grid_window : Grid_Main_Window();
    if (catalogue_damaged) message_box(owner, DAMAGED_CATALOGUE_TEXT, DATABASE_ERROR_CAPTION, MB_ICONEXCLAMATION);
    // What the engine found beside the file and left alone (a pipe or a link where its journal
    // goes makes every change refused), said once, in one box.
    const std::string notes = Take_Catalogue_Notes(true);
    if (!notes.empty()) message_box(owner, notes.c_str(), CATALOGUE_NOTE_CAPTION, MB_ICONEXCLAMATION);
}

bool Open_Catalogue_Named(Window* owner, const char* name) {
    if (!Close_Before_Reuse(owner)) return false;
    const int16_t opened = Open_Catalogue_File(name);
    if (opened != RF_OK) {
        Show_Open_Error(owner, "Error Opening File: Select a valid DataBase", "Open Error", name, opened);
        if (Catalogue_Is_Open() && Reopen_Previous_Catalogue() != RF_OK) {
            message_box(owner, "FATAL ERROR in OpenDLGProc:Re-OPENING FILE", "FATAL ERROR", MB_ICONEXCLAMATION);
            set_cursor(CURSOR_ARROW);
            post_quit_message(0);
        }
        return false;
    }
    Remember_Catalogue(name);
    Show_Opened_Grid();
    return true;
}

intptr_t Open_Catalogue(Window* owner) { return Run_Dialog(owner, OPEN_TEMPLATE, BLD_MF_OPENDLGPROC); }

intptr_t BLD_MF_OPENDLGPROC(Window* dialog, uint32_t message, uintptr_t wparam, intptr_t lparam) {
    switch (message) {
    case WM_INITDIALOG:
        dialog_shown = 1;
        // One character more than a name may hold, so that a longer one is told, not cut.
        edit_limit_text(dialog, IDC_OPEN_NAME, CATALOGUE_NAME_SIZE);
        refresh_file_list(dialog);
        set_dlg_item_text(dialog, IDC_OPEN_NAME, open_file_spec);
        edit_set_sel(dialog, IDC_OPEN_NAME, 0, -1);
        set_focus(get_dlg_item(dialog, IDC_OPEN_NAME));
        return 0;
    case WM_COMMAND: {
        const uint16_t code = command_code(lparam);
        if (wparam == IDC_OPEN_LIST && code == LBN_SELCHANGE) {
            char text[CATALOGUE_NAME_SIZE];
            if (dlg_dir_select(dialog, text, sizeof text, IDC_OPEN_LIST)) {
                if (!Append_Bounded(text, sizeof text, open_file_spec)) return 1;
            }
            set_dlg_item_text(dialog, IDC_OPEN_NAME, text);
            edit_set_sel(dialog, IDC_OPEN_NAME, 0, -1);
            return 1;
        }
        if ((wparam == IDC_OPEN_LIST && code == LBN_DBLCLK) || wparam == IDC_OPEN_LOAD) {
            load(dialog);
            return 1;
        }
        if (wparam == IDCANCEL) {
            end_dialog(dialog, IDCANCEL);
            return 1;
        }
        break;
    }
    default:
        break;
    }
    static const int icon_pictures[] = {IDC_OPEN_PICTURE};
    return Dialog_Common_Handling(dialog, message, wparam, lparam, icon_pictures, 1);
}
