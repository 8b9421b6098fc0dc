// Windows, messages and the message loop.
//
// A window is an opaque handle (`Window*`) with a procedure that receives messages
// (window, message, wparam, lparam) and returns a result. The main window, dialogs and every control
// of a dialog are windows. The layer turns the toolkit's events into these messages and calls the
// procedure on the one GUI thread; nothing here is thread-safe, nothing needs to be.
//
// Message parameters (what each message carries):
//   WM_CREATE          -                               return -1 to refuse the creation
//   WM_DESTROY         -                               sent before the children are destroyed
//   WM_NCDESTROY       -                               the last message a window receives
//   WM_CLOSE           -                               the title bar's close; default: destroy_window
//   WM_QUERYENDSESSION -                               return 1 to let the session end
//   WM_COMMAND         wparam = command or control id; lparam = command_lparam(from_control, code)
//                      (low word 0: a menu item or accelerator; high word: the control's notification)
//   WM_PAINT           -                               paint with begin_paint / end_paint (gdi.h);
//                      also for the part of a window that another window or dialog uncovers as it
//                      closes or hides (erased first)
//   WM_HSCROLL,
//   WM_VSCROLL         wparam = SB_* code; lparam low word = the thumb position (SB_THUMB*). The
//                      mouse wheel over the window (or a child dialog in it, or the bar) sends line
//                      steps: three SB_LINEDOWN or SB_LINEUP per notch, then SB_ENDSCROLL
//   WM_SIZE            wparam = SIZE_*; lparam = mouse_lparam(client width, client height)
//                      a main window's client area changed size (not before WM_CREATE is answered)
//   WM_SETFOCUS        -                               the window received the keyboard focus
//   WM_KEYDOWN         wparam = VK_* code; lparam = the KEYMOD_* flags held with it
//   WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK, WM_RBUTTONDOWN, WM_RBUTTONDBLCLK
//                      wparam = KEYMOD_* flags; lparam = mouse_lparam(x, y) in client pixels
//   WM_INITDIALOG      (dialogs) return 1 to give the focus to the first tab stop, 0 when the
//                      procedure has set the focus itself
//   WM_DRAWITEM        (dialogs) wparam = control id; lparam = (intptr_t)(const DrawItem*), dialog.h
//   WM_GETDLGCODE      (dialogs) is_dialog_message asks a dialog whose own window has the focus
//   WM_USER + n        free for the program's own posted messages
#pragma once

#include <cstdint>

#include "resources/resource_types.h"

struct Window;   // opaque handle; null means none

using WindowProc = intptr_t (*)(Window* window, uint32_t message, uintptr_t wparam, intptr_t lparam);

enum : uint32_t {
    WM_NULL = 0,
    WM_CREATE = 1,
    WM_DESTROY,
    WM_NCDESTROY,
    WM_CLOSE,
    WM_QUERYENDSESSION,
    WM_COMMAND,
    WM_PAINT,
    WM_HSCROLL,
    WM_VSCROLL,
    WM_SETFOCUS,
    WM_KILLFOCUS,
    WM_KEYDOWN,
    WM_LBUTTONDOWN,
    WM_LBUTTONUP,
    WM_LBUTTONDBLCLK,
    WM_RBUTTONDOWN,
    WM_RBUTTONDBLCLK,
    WM_SIZE,
    WM_INITDIALOG,
    WM_DRAWITEM,
    WM_GETDLGCODE,
    WM_USER = 0x400,
};

// WM_COMMAND's lparam: low word 1 when a control sent it (0 for a menu item or an accelerator), high
// word the control's notification code.
constexpr intptr_t command_lparam(bool from_control, uint16_t code) {
    return static_cast<intptr_t>((static_cast<uint32_t>(code) << 16) | (from_control ? 1u : 0u));
}
constexpr bool command_from_control(intptr_t lparam) { return (lparam & 0xFFFF) != 0; }
constexpr uint16_t command_code(intptr_t lparam) {
    return static_cast<uint16_t>((static_cast<uint32_t>(lparam) >> 16) & 0xFFFF);
}

// Mouse messages' lparam: x in the low word, y in the high word (signed 16-bit each).
constexpr intptr_t mouse_lparam(int x, int y) {
    return static_cast<intptr_t>((static_cast<uint32_t>(static_cast<uint16_t>(y)) << 16) |
                                 static_cast<uint16_t>(x));
}
constexpr int mouse_x(intptr_t lparam) { return static_cast<int16_t>(lparam & 0xFFFF); }
constexpr int mouse_y(intptr_t lparam) { return static_cast<int16_t>((lparam >> 16) & 0xFFFF); }

// WM_SIZE's wparam.
enum : uintptr_t { SIZE_RESTORED = 0, SIZE_MINIMIZED = 1, SIZE_MAXIMIZED = 2 };

// Modifier flags of WM_KEYDOWN's lparam and the mouse messages' wparam.
enum : uint32_t { KEYMOD_SHIFT = 1, KEYMOD_CONTROL = 2, KEYMOD_ALT = 4 };

// Scroll bars and the scroll codes of WM_HSCROLL / WM_VSCROLL.
enum ScrollBar : int { SB_HORZ = 0, SB_VERT = 1 };
enum : uint16_t {
    SB_LINEUP = 0, SB_LINEDOWN, SB_PAGEUP, SB_PAGEDOWN, SB_THUMBPOSITION, SB_THUMBTRACK, SB_TOP,
    SB_BOTTOM, SB_ENDSCROLL,
};

// Window styles (our own bit layout).
enum : uint32_t {
    WS_OVERLAPPED = 0,
    WS_CAPTION = 1u << 0,
    WS_SYSMENU = 1u << 1,
    WS_THICKFRAME = 1u << 2,
    WS_MINIMIZEBOX = 1u << 3,
    WS_MAXIMIZEBOX = 1u << 4,
    WS_VSCROLL = 1u << 5,
    WS_HSCROLL = 1u << 6,
    WS_CHILD = 1u << 7,
    WS_CLIPSIBLINGS = 1u << 8,
};

// Show states for show_window.
enum ShowState : int { SW_HIDE, SW_SHOWNORMAL, SW_SHOW, SW_RESTORE, SW_MAXIMIZE, SW_MINIMIZE };

struct Rect {
    int left, top, right, bottom;
    int width() const { return right - left; }
    int height() const { return bottom - top; }
};

// Where create_window places a window when the caller leaves it to the system.
constexpr int CW_USEDEFAULT = INT16_MIN;

// ---- Window classes and windows.
struct WindowClass {
    const char* name;
    WindowProc proc;
    const char* icon;   // icon resource name (resources.h); null for none
    const char* menu;   // menu resource name (resources/resource_types.h); null for none
};

// Registers a class for create_window; false when the name is empty or already registered.
bool register_class(const WindowClass& window_class);

// Creates a top-level window of a registered class with the class menu and, as the style says,
// scroll bars beside its client area. x, y, width and height are the whole window's (frame included).
// WM_CREATE reaches the procedure before this returns; null when the class is unknown, the menu
// resource is missing or WM_CREATE answered -1. The window is hidden until show_window.
Window* create_window(const char* class_name, const char* title, uint32_t style, int x, int y,
                      int width, int height, Window* parent);

// Destroys a window and its children: WM_DESTROY to it, then its children are destroyed, then
// WM_NCDESTROY to it. The handle is invalid afterwards (is_window says false).
void destroy_window(Window* window);

bool is_window(const Window* window);
// True when it was visible before. A shown top-level window is raised and activated; the
// activation (and with it the keyboard focus) arrives with the next processing of events.
bool show_window(Window* window, ShowState state);
void update_window(Window* window);                  // paints now what is invalid
bool is_zoomed(const Window* window);                // maximised
bool is_window_visible(const Window* window);

// Rectangles: the client rectangle has (0, 0) at its top-left; the window rectangle is in screen
// pixels and includes the frame, the menu bar and the scroll bars.
Rect get_client_rect(const Window* window);
Rect get_window_rect(const Window* window);
// Moves and sizes a window: a top-level window by its window rectangle in screen pixels, a child in
// its parent's client pixels. `repaint` invalidates it.
void move_window(Window* window, int x, int y, int width, int height, bool repaint);
// The screen's size in pixels.
int screen_width();
int screen_height();

Window* get_parent(const Window* window);
int get_dlg_ctrl_id(const Window* window);          // a control's id; 0 for other windows
int get_window_text(const Window* window, char* buffer, int size); // bytes copied, NUL added

// Keyboard focus.
// Returns the window that had it. A dialog passes the focus on to its control that had it last
// (the first tab stop when none had).
Window* set_focus(Window* window);
Window* get_focus();
Window* get_active_window();         // the active top-level window or dialog
void set_active_window(Window* window);

// ---- Messages.
intptr_t send_message(Window* window, uint32_t message, uintptr_t wparam, intptr_t lparam);
// Queues a message; it is delivered from the message loop (or a modal dialog's loop) later, and
// dropped if the window is destroyed first. False when the window is not a window.
bool post_message(Window* window, uint32_t message, uintptr_t wparam, intptr_t lparam);
// The default handling of a window's messages: WM_CLOSE destroys the window, WM_QUERYENDSESSION
// answers 1, WM_PAINT validates; everything else answers 0.
intptr_t def_window_proc(Window* window, uint32_t message, uintptr_t wparam, intptr_t lparam);

// ---- Scroll bars of a window created with WS_VSCROLL / WS_HSCROLL. A range of min == max leaves
// the bar shown but disabled. Positions are limited to the range. Returns the previous position.
void set_scroll_range(Window* window, ScrollBar bar, int min, int max, bool redraw);
void get_scroll_range(const Window* window, ScrollBar bar, int* min, int* max);
int set_scroll_pos(Window* window, ScrollBar bar, int pos, bool redraw);
int get_scroll_pos(const Window* window, ScrollBar bar);

// ---- Message loop.
struct Message {
    Window* window;      // the window the message is for (for keys: the one with the focus)
    uint32_t message;
    uintptr_t wparam;
    intptr_t lparam;
};

// The key hook sees every WM_KEYDOWN for the program's windows before the focused control does
// (and before the parents a control passes keys on to), while no modal dialog, message box or
// pop-up list runs. Returning true consumes the key. One hook at a time; null removes it. It works
// in the application that app_start made.
using KeyHook = bool (*)(const Message& message);
void set_key_hook(KeyHook hook);

// Runs the message loop until post_quit_message; returns the code it was given.
int run_message_loop();
// Ends the message loop with `code`. Every running modal dialog ends as well (with result 0) and
// the loop that runs it returns, as the quit spreads outward. Calls after the first keep its code.
void post_quit_message(int code);
bool quit_posted();
// Delivers pending events and posted messages without waiting (tests, long operations).
void process_pending_messages();

// ---- Accelerator tables (resources/resource_types.h) checked against a key-down message.
const AcceleratorTable* load_accelerators(const char* name);   // null when missing
// When `message` is a WM_KEYDOWN whose key and modifiers (exactly) match an entry, sends WM_COMMAND
// (entry's command, command_lparam(false, 1)) to `window` and returns true.
bool translate_accelerator(Window* window, const AcceleratorTable* table, const Message& message);
