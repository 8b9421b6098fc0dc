// Inside the platform layer: the window record behind a `Window*` handle, the widgets that carry it
// and the helpers the layer's files share. Not for the program.
#pragma once

#include <QDialog>
#include <QFontMetrics>
#include <QImage>
#include <QMargins>
#include <QPoint>
#include <QPointer>
#include <QRegion>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <string>
#include <unordered_set>
#include <vector>

#include "platform/win/dialog.h"
#include "platform/win/gdi.h"
#include "platform/win/testing.h"
#include "platform/win/window.h"

class QMenuBar;
class QScrollBar;
#include <QMessageBox>

enum class WindowKind { Main, Dialog, ChildDialog, Control };

// Text limits and sizes the layer uses.
constexpr int DEFAULT_EDIT_LIMIT = 32767;
constexpr int SYSTEM_FONT_CELL_HEIGHT = 16;   // the system font's cell height in pixels
constexpr int SCREEN_DPI = 96;

class Canvas;

struct Window {
    WindowKind kind = WindowKind::Main;
    bool alive = true;
    QPointer<QWidget> widget;    // the outermost widget (top-level frame, dialog, or control)
    QPointer<Canvas> canvas;     // the client area that paints (null for controls)
    WindowProc proc = nullptr;   // main windows
    DialogProc dialog_proc = nullptr;
    Window* parent = nullptr;    // controls: their dialog; child dialogs: their parent
    Window* owner = nullptr;     // dialogs: the owner window
    std::vector<Window*> children;
    uint32_t style = 0;

    // Controls.
    int id = 0;
    ControlKind control_kind = ControlKind::Text;
    uint32_t control_style = 0;
    int text_limit = DEFAULT_EDIT_LIMIT;

    // Dialogs.
    bool modal = false;
    bool ended = false;
    intptr_t result = 0;
    int base_width = 8, base_height = 16;
    bool in_destroy = false;

    // Main windows.
    QMenuBar* menu_bar = nullptr;
    QScrollBar* bars[2] = {nullptr, nullptr};   // SB_HORZ, SB_VERT
    int scroll_min[2] = {0, 0}, scroll_max[2] = {0, 0}, scroll_pos[2] = {0, 0};
    int wheel_delta = 0;   // wheel turns short of a whole notch, kept for the next event
};

// ---- Handles.
Window* new_window(WindowKind kind);   // registered, alive
// The window is gone: its handle is dead from now on and never handed out again; the record is
// destroyed once its widgets are.
void window_gone(Window* window);
size_t live_window_count();      // windows created and not yet gone
const std::unordered_set<Window*>& live_windows();   // the same windows, in no order
size_t window_record_pages();    // pages of memory that hold window records now
Window* window_of(const QObject* object);   // the window a widget belongs to (walking up), or null
void bind_widget(QWidget* widget, Window* window);
bool alive(const Window* window);
// Raises and activates a top-level widget, as a desktop does with a new window (nothing does it
// without a window manager).
void bring_to_front(QWidget* widget);
// What a window or dialog that is being hidden covers, in screen pixels: its frame for a top-level
// window or dialog (not for menus, pop-up lists or tool tips), its rectangle for a child dialog; empty
// for anything else. uncover() then marks that area invalid, erased, in every shown window beneath
// it, less what the windows above each of them still cover, as closing a window does on the desktop.
QRect uncovered_area(const QWidget* hidden);
// The wheel turned over a window, a child dialog in it or its scroll bar: each notch is as many
// WM_VSCROLL line steps (down when turned towards the user) as the desktop's setting says (3 by
// default), to the window that has the vertical scroll bar, then SB_ENDSCROLL.
constexpr int WHEEL_NOTCH = 120;   // the wheel's angle for one notch, in eighths of a degree
class QWheelEvent;
void wheel_scroll(Window* window, QWheelEvent* event);
void uncover(const QWidget* hidden, const QRect& area);
// Sends a message to the window's procedure (dialog or window), with the dialog manager's default
// for what a dialog procedure leaves unhandled.
intptr_t deliver(Window* window, uint32_t message, uintptr_t wparam, intptr_t lparam);

// ---- Text at the edge.
QString from_1252(const char* text, int length = -1);
std::string to_1252(const QString& text);
// Copies into a caller's buffer: at most size - 1 bytes and a NUL; returns the bytes copied.
int copy_out(const std::string& bytes, char* buffer, int size);
QString message_text(const char* text);      // "\r\n", "\r" -> "\n"
QString strip_mnemonic(const QString& text);  // "&x" -> "x", "&&" -> "&"

// ---- Painting surface: the client area of main windows and dialogs keeps what was drawn on it and
// asks its window to paint what is invalid from a posted request, never from inside the toolkit's
// paint event (so a procedure may show a message box while painting).
class Canvas : public QWidget {
public:
    Canvas(Window* window, QWidget* parent);
    Window* window = nullptr;
    QImage backing;
    QRegion invalid;
    bool erase = false;
    bool paint_posted = false;
    Color background = 0xFFFFFF;

    void invalidate(const QRect& rect, bool erase_it);
    void paint_now();            // WM_PAINT if anything is invalid
    void ensure_backing();
protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
};

// The dialog widget of a top-level dialog: Esc and the close button become IDCANCEL commands.
class DialogFrame : public QDialog {
public:
    DialogFrame(Window* window, QWidget* parent);
    Window* window = nullptr;
    void reject() override;
protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
};

// ---- Top-level placement.
// Where a top-level's client area goes so that its outer frame's corner lands at (frame_x, frame_y),
// given the frame's left and top widths. A window's position names its outer corner; the client
// area is offset from it by the frame.
QPoint client_origin_for_frame(int frame_x, int frame_y, const QMargins& frame);

// ---- Dialogs and controls.
// Dialog units to pixels, rounded to nearest: `per` is 4 across and 8 down.
constexpr int du_to_px(int units, int base, int per) {
    const long scaled = static_cast<long>(units) * base;
    return static_cast<int>(scaled >= 0 ? (scaled + per / 2) / per : -((-scaled + per / 2) / per));
}
bool build_controls(Window* dialog, const DialogTemplate& dialog_template);
void focus_first_tab_stop(Window* dialog);
Window* control_of(const Window* dialog, int id);
QFont dialog_font(const DialogTemplate& dialog_template);
void send_command(Window* dialog, int id, uint16_t code);
void click_default_button(Window* dialog);
void remove_window_tree(Window* window);    // WM_DESTROY ... WM_NCDESTROY, unregisters, deletes widgets

// ---- Keys.
uint16_t virtual_key(int qt_key);   // 0 for keys without a VK_* name
uint32_t key_modifiers(Qt::KeyboardModifiers modifiers, int qt_key);
// The application's first look at every event: a key press goes to the key hook before the widget
// it is for (and before the widgets it would be passed on to).
bool key_hook_takes(QObject* receiver, QEvent* event);
// Alt with a letter, digit or sign names a control or menu by its marked letter; the menu bar and
// the controls take theirs as shortcuts before the key is delivered. A press that still reaches a
// widget names nothing: it is answered with the beep and kept from the widget, so that an edit box
// neither types it nor replaces its selection with it (true: kept). Open menus take their letters.
bool unclaimed_mnemonic(QObject* receiver, QEvent* event);
// Tries to take the instance lock on `path`; false when another holder has it. The lock stays
// for the process's life (the descriptor is kept open).
bool take_instance_lock(const char* path);
// Lets go of the lock previous_instance took and forgets its answer, so that the next call asks
// anew, as a new process would (test_platform_reset uses it between tests).
void forget_instance_lock();

// ---- Modal loops (dialogs and real message boxes), innermost last.
struct ModalEntry {
    Window* dialog;                  // null for a message box
    QPointer<QMessageBox> box;
};
std::vector<ModalEntry>& modal_stack();
bool modal_running();
void end_modal_for_quit();

// ---- Common dialogs: what their files share.
QWidget* common_dialog_parent(Window* owner);
// After a box of the toolkit's own has gone: the input goes back to its owner, or to the window that
// was active before it (`was_active`) when the owner is gone. Without a window manager nothing else
// gives it back, and the X focus would fall to the screen's root.
void give_input_back(Window* owner, QWidget* was_active);
// Runs a picker modally; true when it was accepted. Once it has closed, the window it was asked
// from (`owner`, else the window that was active) is activated again, as a window manager would:
// without one the keyboard focus stays with the closed picker's window, and no key reaches the
// program until a click.
bool run_picker(QDialog& dialog, Window* owner);
void common_dialog_note(CommonDialogCall::Kind kind, Window* owner, uint32_t flags, bool confirmed);
bool common_dialogs_auto_cancel();
// The print set-up dialog while it runs: what it shows, and a user's picks made on it, then Print
// or Cancel (for the test drivers). False when none is running.
bool print_dialog_showing(PrintChoice* shown, std::vector<std::string>* printers);
bool print_dialog_act(const PrintChoice& choice, bool confirm);

// ---- Fonts and DCs shared by painting, printing and dialogs.
QFont system_font();
QFont font_for_cell_height(const QString& family, int cell_height, bool fixed);
// Gives a fixed-pitch font the letter spacing that makes each character advance by a whole pixel.
void fit_fixed_pitch(QFont& font, QPaintDevice* device);
QFont qfont_from_logfont(const LogFont& description);
// The average character width of a font: that of the 52 letters A-Z and a-z, rounded.
int average_width(const QFontMetrics& metrics);
DeviceContext* dc_on_image(QImage* image, Window* window, const QRegion* clip);
void dc_free(DeviceContext* dc);
void record_op(DeviceContext* dc, const DrawOp& op);

// ---- Menus and pictures.
class QMenuBar;
class QIcon;
class QPixmap;
void build_menu_bar(Window* window, QMenuBar* bar, const MenuResource& menu);
QIcon icon_to_qicon(const Icon* icon);
const QPixmap& icon_pixmap(const Icon* icon);
const QImage& bitmap_image(const Bitmap* bitmap);
QString resource_file(const char* folder, const QString& file);   // the path under the root

// ---- Test seams read by the layer (seams.h): without a test, nothing recorded and no answers.
bool msgbox_take_answer(int* button);
bool msgbox_auto_answer();
void msgbox_record(const ShownMessageBox& shown);
void note_beep();
void note_sound(const char* name);
bool sound_muted();
bool color_take_answer(bool* confirm, Color* color);
bool font_take_answer(bool* confirm, LogFont* font, int* point_size_tenths);
bool print_take_answer(bool* confirm, PrintChoice* choice);
