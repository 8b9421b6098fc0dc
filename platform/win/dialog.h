// Dialogs built from templates (resources/resource_types.h), their controls and the dialog manager's keys.
//
// Placement: a template's positions and sizes are dialog units of its font. One horizontal unit is a
// quarter of the font's base width (the average width of "A".."Z" and "a".."z", rounded), one vertical
// unit an eighth of its height: x px = x * base_width / 4, y px = y * base_height / 8 (rounded to
// nearest). A modal dialog's (x, y) is relative to its owner's client area; a child dialog's to its
// parent's client area. The template's font names are replaced by the bundled sans-serif face at a
// size whose height follows the template's points (the system font when the template names none).
//
// Controls, their toolkit widgets and what they send to the dialog procedure as WM_COMMAND
// (wparam = control id, lparam = command_lparam(true, notification)):
//   Edit            single-line edit box (or multi-line with CTL_MULTILINE): EN_SETFOCUS,
//                   EN_KILLFOCUS, and EN_UPDATE then EN_CHANGE on every change of its text, whether
//                   typed or set. Texts are Windows-1252; a typed character that 1252 cannot hold
//                   becomes "?". Without CTL_AUTO_HSCROLL the box takes only as much text as fits its
//                   width. A multi-line box's line breaks are "\r\n" in the text read and written; Enter
//                   there presses the default button, or with CTL_WANT_RETURN breaks the line;
//                   Ctrl+Enter breaks the line in either (not in a read-only box).
//   PushButton,
//   DefaultPushButton, PictureButton: BN_CLICKED. A picture button is painted by the dialog procedure
//                   through WM_DRAWITEM.
//   ListBox         LBN_SELCHANGE when the user changes the selection, LBN_DBLCLK on a double click
//                   (only with CTL_NOTIFY). CTL_SORTED keeps the lines in case-insensitive order.
//   DropDownList    CBN_SELCHANGE when the user picks an entry.
//   ProgressBar     nothing: the program sets how far it is filled (progress_set_pos).
//   Text, RightText, CenterText, Frame: nothing. A template's "&x" shows as x (its mnemonic mark);
//                   a text set with set_dlg_item_text shows as it is. A text wraps onto as many lines
//                   as its control holds; with CTL_PATH_ELLIPSIS it stays on one line and, when too
//                   wide, shows its end after an ellipsis (get_dlg_item_text still reads it whole).
// Keys in a modal dialog: Enter presses the default button (or the push button with the focus), Esc
// and the title bar's close send WM_COMMAND IDCANCEL, Tab and Shift+Tab move between tab stops.
// A dialog ends only through end_dialog (or the quit of the program).
#pragma once

#include <cstdint>

#include "platform/win/gdi.h"
#include "platform/win/msgbox.h"
#include "resources/resource_types.h"
#include "platform/win/window.h"

// Dialog procedure: answers a message (WM_INITDIALOG's answer picks the focus, see window.h);
// 0 means "not handled" and lets the dialog manager do its default.
using DialogProc = intptr_t (*)(Window* dialog, uint32_t message, uintptr_t wparam, intptr_t lparam);

// Control notification codes (the high word of WM_COMMAND's lparam).
enum : uint16_t {
    BN_CLICKED = 0,
    EN_SETFOCUS = 0x100, EN_KILLFOCUS, EN_CHANGE, EN_UPDATE,
    LBN_SELCHANGE = 0x200, LBN_DBLCLK,
    CBN_SELCHANGE = 0x300,
};

// WM_DRAWITEM's request: draw control `id` (a PictureButton) into `dc`, whose (0, 0) is the
// control's top-left corner; `rect` is the control's rectangle in those coordinates.
enum : uint16_t { ODA_DRAWENTIRE = 1, ODA_SELECT = 2, ODA_FOCUS = 4 };
enum : uint16_t { ODS_SELECTED = 1, ODS_DISABLED = 2, ODS_FOCUS = 4 };
struct DrawItem {
    int id;
    uint16_t action;    // ODA_*
    uint16_t state;     // ODS_*
    Window* control;
    DeviceContext* dc;
    Rect rect;
};

// ---- Running dialogs.
// Runs a modal dialog from the template named (find_dialog_template) owned by `owner` (null: none):
// WM_INITDIALOG with `init_param` as lparam, then its own message loop until end_dialog. The owner
// is disabled meanwhile. Returns end_dialog's result, or -1 when the template is missing or a
// control cannot be built (nothing is shown then). Once the program's quit is posted a dialog still
// gets WM_INITDIALOG but is not shown, and answers 0.
intptr_t dialog_box(const char* template_name, Window* owner, DialogProc proc, intptr_t init_param = 0);
intptr_t dialog_box_indirect(const DialogTemplate& dialog, Window* owner, DialogProc proc,
                             intptr_t init_param = 0);

// Creates a modeless dialog from `dialog` and shows it: a child of `parent` (no frame) when the
// template has DLG_CHILD, otherwise a top-level window owned by it. The caller's template may be a
// patched copy; it is not used after this returns.
Window* create_dialog_indirect(const DialogTemplate& dialog, Window* parent, DialogProc proc,
                               intptr_t init_param = 0);

// Ends a modal dialog with `result` once its procedure returns; destroys a modeless one.
void end_dialog(Window* dialog, intptr_t result);

// The handling of keys that a modeless dialog's own messages need from the message loop: Tab and
// Shift+Tab move the focus between its tab stops (true: consumed). A WM_KEYDOWN for the dialog's
// own window (none of its controls has the focus) first sends WM_GETDLGCODE to its procedure.
bool is_dialog_message(Window* dialog, const Message& message);

// The dialog's base units (pixels per 4 horizontal / 8 vertical dialog units) for a template's font.
void dialog_base_units(const DialogTemplate& dialog, int* base_width, int* base_height);

// ---- Controls of a dialog (by id). Texts are Windows-1252, NUL-terminated.
Window* get_dlg_item(const Window* dialog, int id);   // null when there is none
void set_dlg_item_text(Window* dialog, int id, const char* text);
// Copies at most size - 1 bytes and a NUL; returns the bytes copied (0 and "" for no such control).
// A drop-down list answers its selected entry's text.
int get_dlg_item_text(const Window* dialog, int id, char* buffer, int size);

// True for an edit box (one- or multi-line): the keys that edit text belong to it.
bool is_edit_control(const Window* window);
// True when Delete pressed in the edit box `window` would remove something: selected text, or a
// character after the caret.
bool edit_deletes_forward(const Window* window);

// Edit boxes.
void edit_limit_text(Window* dialog, int id, int max_bytes);   // 0: the default limit (32767)
void edit_set_sel(Window* dialog, int id, int start, int end); // end -1: to the end; (0, -1) all
void edit_set_read_only(Window* dialog, int id, bool read_only);

// Progress bars: how far the bar is filled, 0 to 100 percent (clamped); -1 read from no such bar.
void progress_set_pos(Window* dialog, int id, int percent);
int progress_get_pos(const Window* dialog, int id);

// List boxes. Indexes are 0-based; LB_ERR (-1) for none or a failure.
enum : int { LB_ERR = -1 };
int list_add_string(Window* dialog, int id, const char* text);   // the new line's index
void list_reset_content(Window* dialog, int id);
int list_get_count(const Window* dialog, int id);
int list_get_cur_sel(const Window* dialog, int id);
int list_set_cur_sel(Window* dialog, int id, int index);         // -1 clears; no notification
int list_get_text(const Window* dialog, int id, int index, char* buffer, int size);

// Drop-down lists, the same way.
enum : int { CB_ERR = -1 };
int combo_add_string(Window* dialog, int id, const char* text);
void combo_reset_content(Window* dialog, int id);
int combo_get_cur_sel(const Window* dialog, int id);
int combo_set_cur_sel(Window* dialog, int id, int index);        // no notification
// Selects the first entry from `start` + 1 on (wrapping; -1 searches all) that begins with `prefix`,
// ignoring case; returns its index or CB_ERR (the selection is then unchanged).
int combo_select_string(Window* dialog, int id, int start, const char* prefix);

// ---- Directory listing for file dialogs.
// Lists into list box `list_id`: the files in the directory part of `spec` matching its file part
// ("*" and "?" wildcards, "*.*" for every file), then "[..]" (unless at the root) and "[name]" for
// every sub-directory. A directory part (up to the last "/") becomes the current directory first;
// `path_id` (0: none) shows the current directory. `spec` is rewritten in place to its file part.
// False (the list unchanged) when the directory does not exist.
bool dlg_dir_list(Window* dialog, char* spec, int size, int list_id, int path_id);
// Copies the selected line of `list_id` into `buffer`; a directory line is given without its
// brackets and with a trailing "/" ("[..]" gives "../"). Returns true when it is a directory, false
// for a file or no selection (buffer "").
bool dlg_dir_select(Window* dialog, char* buffer, int size, int list_id);
