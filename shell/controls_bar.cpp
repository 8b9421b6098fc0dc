#include "shell/controls_bar.h"

#include "features/add_dialog.h"
#include "features/delete_dialog.h"
#include "features/modify_dialog.h"
#include "features/quick_search.h"
#include "session/dialogs.h"
#include "shell/dispatch.h"
#include "shell/frame.h"
#include "session/grid.h"

Window* Create_Controls_Bar(const char* template_name, DialogProc proc) {
    if (!is_window(main_window)) return nullptr;
    if (is_zoomed(main_window)) show_window(main_window, SW_RESTORE);
    if (controls_bar != nullptr) destroy_window(controls_bar);

    const DialogTemplate* stored = find_dialog_template(template_name);
    if (stored == nullptr) return nullptr;
    // The bar is the template made a borderless child at the main window's client origin; the
    // stored template stays as it is for anyone else.
    DialogTemplate patched = *stored;
    patched.style &= ~(DLG_MODAL_FRAME | DLG_CAPTION | DLG_SYSMENU);
    patched.style |= DLG_CHILD;
    patched.x = 0;
    patched.y = 0;
    Window* bar = create_dialog_indirect(patched, main_window, proc);
    if (bar == nullptr) return nullptr;

    // Grow or shrink the main window by what its client area lacks or has beyond the bar.
    const Rect client = get_client_rect(main_window);
    const Rect frame = get_window_rect(main_window);
    const Rect bar_rect = get_window_rect(bar);
    Keep_On_Screen(main_window, frame.left, frame.top, frame.width() + (bar_rect.width() - client.width()),
                   frame.height() + (bar_rect.height() - client.height()), true);
    move_window(bar, 0, 0, bar_rect.width(), bar_rect.height(), true);
    // A menu bar that wrapped onto a second line took height from the client area: give it back.
    const Rect fitted = get_client_rect(main_window);
    if (fitted.height() < bar_rect.height()) {
        const Rect now = get_window_rect(main_window);
        move_window(main_window, now.left, now.top, now.width(),
                    now.height() + (bar_rect.height() - fitted.height()), true);
    }

    show_window(bar, SW_SHOW);
    controls_bar = bar;
    controls_bar_proc = proc;
    return bar;
}

void Keep_On_Screen(Window* window, int x, int y, int width, int height, bool repaint) {
    const int screen_w = screen_width();
    const int screen_h = screen_height();
    if (screen_w >= width && x + width > screen_w) x = screen_w - width;
    if (screen_h >= height && y + height > screen_h) y = screen_h - height;
    move_window(window, x, y, width, height, repaint);
}

namespace {

// The bar's buttons and search box, each owned by the bar. The box searches when its text changes;
// its focus notifications do not, since the focus comes back to it after every dialog and a search
// then would move the grid away from where the user (or a GO TO) left it.
using BarAction = void (*)(Window* bar);
struct BarRoute {
    int id;
    BarAction action;
};
// A change of the search box searches once the box has shown it: the search is posted behind the
// box's repaint, and the notifications a keystroke makes while one is waiting add none.
constexpr uint32_t WM_QUICKSEARCH = WM_USER + 2;
bool search_posted = false;

void post_search(Window* bar) {
    if (search_posted) return;
    search_posted = post_message(bar, WM_QUICKSEARCH, 0, 0);
    if (!search_posted) QuickSearch(bar);
}

void add_button(Window* bar) { Open_Add_Dialog(bar); }
void modify_button(Window* bar) { Open_Modify_Dialog(bar); }
void delete_button(Window* bar) { Open_Delete_Dialog(bar); }
constexpr BarRoute bar_routes[] = {
    {IDC_BAR_ADD, add_button},
    {IDC_BAR_MODIFY, modify_button},
    {IDC_BAR_DELETE, delete_button},
    {IDC_BAR_SEARCH, post_search},
};

bool search_text_changed(intptr_t lparam) {
    const uint16_t code = command_code(lparam);
    return code == EN_UPDATE || code == EN_CHANGE;
}

// The bar's common handling: menu commands and shortcuts reach the dispatch, the buttons their
// dialogs.
intptr_t bar_common(Window* bar, uint32_t message, uintptr_t wparam, intptr_t lparam) {
    if (message == WM_INITDIALOG) return 1;
    if (message != WM_COMMAND) return 0;
    if (!command_from_control(lparam)) return Dispatch_Command(bar, message, wparam, lparam);
    for (const BarRoute& route : bar_routes) {
        if (static_cast<uintptr_t>(route.id) == wparam) {
            if (route.id == IDC_BAR_SEARCH && !search_text_changed(lparam)) return 1;
            if (route.action != nullptr) route.action(bar);
            return 1;
        }
    }
    return 0;
}

}  // namespace

void Controls_Bar_Reset_State() { search_posted = false; }

intptr_t BLD_MAINWINCONTROLSCLPROC(Window* bar, uint32_t message, uintptr_t wparam, intptr_t lparam) {
    switch (message) {
    case WM_INITDIALOG:
        Layout_Record_Counter(bar);
        Grid_Bar_Init(bar);
        return bar_common(bar, message, wparam, lparam);
    case WM_PAINT:
        Grid_Bar_Paint(bar);
        bar_common(bar, message, wparam, lparam);
        return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDBLCLK:
        Grid_Mouse(bar, message, lparam);
        return 1;
    case WM_NCDESTROY:
        controls_bar = nullptr;
        controls_bar_proc = nullptr;
        return 1;
    case WM_GETDLGCODE:
        message_beep(0);
        return 1;
    case WM_QUICKSEARCH:
        search_posted = false;
        QuickSearch(bar);
        return 1;
    default:
        return bar_common(bar, message, wparam, lparam);
    }
}
