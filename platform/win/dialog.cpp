// Dialogs from templates: dialog units, modal and modeless dialogs, their ending, and the dialog
// manager's keys for modeless dialogs.
#include <QApplication>
#include <QCloseEvent>
#include <QFontMetrics>
#include <QPushButton>
#include <QScreen>

#include <cmath>

#include "platform/win/internal.h"

namespace {

// The template's points as a cell height at screen resolution: a font's cell is about 1.2 times
// its size in points.
int cell_height_for_points(int points) {
    // At 96 dots per inch, for example, 8 points give 8 * 96 / 72 * 1.2 = 12.8, so a cell 13
    // pixels high.
    return static_cast<int>(std::lround(points * SCREEN_DPI / 72.0 * 1.2));
}

// The client rectangle `r` of a dialog moved as little as needed for the dialog to lie on the
// available area of the screen it opens on (an owner near the screen's edge, or a small screen,
// would leave part of it where no one can reach it); one larger than that area keeps its top-left
// corner on it. Its frame is taken to be as wide as its owner's.
QRect on_screen(QRect r, const QWidget* owner) {
    QScreen* screen = QGuiApplication::screenAt(r.center());
    if (screen == nullptr) screen = QGuiApplication::primaryScreen();
    if (screen == nullptr) return r;
    QMargins frame;
    if (owner != nullptr && owner->isVisible()) {
        const QRect outer = owner->frameGeometry(), inner = owner->geometry();
        frame = QMargins(inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
                         outer.bottom() - inner.bottom());
    }
    QRect whole = r.marginsAdded(frame);
    const QRect area = screen->availableGeometry();
    if (whole.right() > area.right()) whole.moveRight(area.right());
    if (whole.bottom() > area.bottom()) whole.moveBottom(area.bottom());
    if (whole.left() < area.left()) whole.moveLeft(area.left());
    if (whole.top() < area.top()) whole.moveTop(area.top());
    return whole.marginsRemoved(frame);
}

Window* make_dialog(const DialogTemplate& t, Window* parent, DialogProc proc, bool modal) {
    Window* dlg = new_window((t.style & DLG_CHILD) && !modal ? WindowKind::ChildDialog : WindowKind::Dialog);
    dlg->dialog_proc = proc;
    dlg->modal = modal;
    dlg->owner = parent;
    dialog_base_units(t, &dlg->base_width, &dlg->base_height);
    const int width = du_to_px(t.cx, dlg->base_width, 4);
    const int height = du_to_px(t.cy, dlg->base_height, 8);
    const int x = du_to_px(t.x, dlg->base_width, 4);
    const int y = du_to_px(t.y, dlg->base_height, 8);
    const QFont font = dialog_font(t);

    if (dlg->kind == WindowKind::ChildDialog) {
        QWidget* host = parent && parent->canvas ? static_cast<QWidget*>(parent->canvas.data())
                                                 : parent ? parent->widget.data() : nullptr;
        dlg->parent = parent;
        if (parent) parent->children.push_back(dlg);
        dlg->canvas = new Canvas(dlg, host);
        dlg->widget = dlg->canvas.data();
        dlg->canvas->setFont(font);
        dlg->canvas->setGeometry(x, y, width, height);
    } else {
        QWidget* owner_widget = parent && parent->widget ? parent->widget->window() : nullptr;
        auto* frame = new DialogFrame(dlg, owner_widget);
        dlg->widget = frame;
        bind_widget(frame, dlg);
        frame->setWindowTitle(from_1252(t.caption ? t.caption : ""));
        frame->setFont(font);
        frame->setModal(modal);
        Qt::WindowFlags flags = Qt::Dialog | Qt::CustomizeWindowHint;
        if (t.style & DLG_CAPTION) flags |= Qt::WindowTitleHint;
        if (t.style & DLG_SYSMENU) flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
        frame->setWindowFlags(flags);
        frame->setFixedSize(width, height);
        dlg->canvas = new Canvas(dlg, frame);
        dlg->canvas->setGeometry(0, 0, width, height);
        // A dialog's (x, y) is counted from its owner's client area.
        QPoint origin(0, 0);
        if (parent && parent->canvas) origin = parent->canvas->mapToGlobal(QPoint(0, 0));
        else if (parent && parent->widget) origin = parent->widget->mapToGlobal(QPoint(0, 0));
        frame->setGeometry(on_screen(QRect(origin + QPoint(x, y), QSize(width, height)), owner_widget));
    }
    dlg->canvas->setFocusPolicy(Qt::NoFocus);
    if (!build_controls(dlg, t)) {
        remove_window_tree(dlg);
        return nullptr;
    }
    return dlg;
}

// False means the procedure destroyed the dialog while answering, so it must not be shown. A
// nonzero answer moves the focus to the first tab stop; 0 leaves it where the procedure put it.
bool initialise(Window* dlg, intptr_t init_param) {
    const intptr_t answer = deliver(dlg, WM_INITDIALOG, 0, init_param);
    if (!alive(dlg)) return false;
    if (answer != 0) focus_first_tab_stop(dlg);
    return true;
}

}  // namespace

// ---- Fonts and units.
QFont dialog_font(const DialogTemplate& t) {
    if (!t.font_name || !*t.font_name || t.font_points <= 0) return system_font();
    return font_for_cell_height(QString(), cell_height_for_points(t.font_points), false);
}

void dialog_base_units(const DialogTemplate& t, int* base_width, int* base_height) {
    const QFontMetrics fm(dialog_font(t));
    if (base_width) *base_width = average_width(fm);
    if (base_height) *base_height = fm.height();
}

// ---- The top-level dialog widget.
DialogFrame::DialogFrame(Window* w, QWidget* parent) : QDialog(parent), window(w) {}

// QDialog::reject is not called, since it would hide the dialog before the procedure had decided.
void DialogFrame::reject() {
    // Esc: the dialog's Cancel command; the procedure decides whether the dialog ends.
    if (alive(window)) send_command(window, IDCANCEL, BN_CLICKED);
}

void DialogFrame::closeEvent(QCloseEvent* event) {
    // end_dialog sets ended before it calls done, so a close event raised by that ending goes to
    // Qt instead of reaching the procedure as another WM_CLOSE.
    if (alive(window) && !window->ended) {
        event->ignore();
        deliver(window, WM_CLOSE, 0, 0);
        return;
    }
    QDialog::closeEvent(event);
}

void DialogFrame::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    bring_to_front(this);
}

void send_command(Window* dlg, int id, uint16_t code) {
    if (!alive(dlg)) return;
    // A command for a button the dialog lacks arrives as a menu command would.
    const bool from_control = control_of(dlg, id) != nullptr;
    deliver(dlg, WM_COMMAND, static_cast<uintptr_t>(id), command_lparam(from_control, code));
}

// Without an enabled default button IDOK is sent all the same, even when the dialog has no control
// of that id.
void click_default_button(Window* dlg) {
    if (!alive(dlg)) return;
    for (Window* c : dlg->children) {
        if (c->kind == WindowKind::Control && c->control_kind == ControlKind::DefaultPushButton &&
            c->widget && c->widget->isEnabled()) {
            send_command(dlg, c->id, BN_CLICKED);
            // The loop must stop here: the procedure may have destroyed the dialog, and with it
            // the list being walked.
            return;
        }
    }
    send_command(dlg, IDOK, BN_CLICKED);
}

// ---- Modal and modeless dialogs.
intptr_t dialog_box(const char* name, Window* owner, DialogProc proc, intptr_t init_param) {
    const DialogTemplate* t = name ? find_dialog_template(name) : nullptr;
    if (!t) return -1;
    return dialog_box_indirect(*t, owner, proc, init_param);
}

intptr_t dialog_box_indirect(const DialogTemplate& t, Window* owner, DialogProc proc, intptr_t init_param) {
    if (owner && !alive(owner)) return -1;
    Window* dlg = make_dialog(t, owner, proc, true);
    if (!dlg) return -1;
    auto* frame = static_cast<DialogFrame*>(dlg->widget.data());
    modal_stack().push_back({dlg, nullptr});
    // A procedure that calls end_dialog in WM_INITDIALOG leaves ended set, so exec is skipped and
    // the dialog never shows. What exec returns is ignored; the answer travels in dlg->result.
    if (initialise(dlg, init_param) && !dlg->ended && !quit_posted()) {
        frame->exec();
    }
    modal_stack().erase(std::remove_if(modal_stack().begin(), modal_stack().end(),
                                       [dlg](const ModalEntry& e) { return e.dialog == dlg; }),
                        modal_stack().end());
    // The result is 0 when the loop stopped without end_dialog, as on a quit. It is read before
    // the window tree is removed.
    const intptr_t result = dlg->ended ? dlg->result : 0;
    dlg->ended = true;
    remove_window_tree(dlg);
    // The owner is checked again because the procedure has run since the first check and may have
    // destroyed it.
    if (alive(owner)) set_active_window(owner);
    return result;
}

Window* create_dialog_indirect(const DialogTemplate& t, Window* parent, DialogProc proc, intptr_t init_param) {
    if (parent && !alive(parent)) return nullptr;
    Window* dlg = make_dialog(t, parent, proc, false);
    if (!dlg) return nullptr;
    // Nothing is left to remove here: end_dialog, called during WM_INITDIALOG, destroys a modeless
    // dialog at once.
    if (!initialise(dlg, init_param)) return nullptr;
    if (!alive(dlg)) return nullptr;
    dlg->widget->show();
    if (dlg->kind == WindowKind::Dialog) set_active_window(dlg);
    return dlg;
}

void end_dialog(Window* dlg, intptr_t result) {
    if (!alive(dlg) || dlg->kind == WindowKind::Control || dlg->kind == WindowKind::Main) return;
    // A modeless dialog is gone when this returns and its result is dropped, so the caller must
    // not use dlg afterwards.
    if (!dlg->modal) {
        remove_window_tree(dlg);
        return;
    }
    if (dlg->ended) return;
    dlg->ended = true;
    dlg->result = result;
    if (auto* frame = dynamic_cast<DialogFrame*>(dlg->widget.data())) {
        // A frame not yet visible is still in WM_INITDIALOG; the flag alone then keeps
        // dialog_box_indirect from starting exec. Otherwise done ends the loop that exec runs.
        if (frame->isVisible()) frame->done(0);
    }
}

// ---- Keys of a modeless dialog.
bool is_dialog_message(Window* dlg, const Message& m) {
    if (!alive(dlg) || m.message != WM_KEYDOWN) return false;
    // The answer is not used: keys other than Tab are left to the caller whatever the procedure
    // says.
    if (m.window == dlg) deliver(dlg, WM_GETDLGCODE, m.wparam, 0);
    if (m.wparam != VK_TAB) return false;
    // Only for keys meant for the dialog or one of its controls.
    Window* target = m.window;
    while (target && target != dlg) target = target->parent;
    if (target != dlg) return false;
    std::vector<Window*> stops;
    for (Window* c : dlg->children) {
        if (c->kind == WindowKind::Control && c->widget && c->widget->isEnabled() && c->widget->isVisible() &&
            c->widget->focusPolicy() != Qt::NoFocus) {
            stops.push_back(c);
        }
    }
    if (stops.empty()) return true;
    Window* focus = get_focus();
    int at = -1;
    for (size_t i = 0; i < stops.size(); ++i) {
        if (stops[i] == focus) at = static_cast<int>(i);
    }
    const bool back = (m.lparam & KEYMOD_SHIFT) != 0;
    const int n = static_cast<int>(stops.size());
    // Stepping back adds n - 1 instead of subtracting 1, so the remainder is never taken of a
    // negative number: with 3 stops, back from 0 gives (0 + 2) % 3 = 2 and forward from 2 gives (2
    // + 1) % 3 = 0. When no stop has the focus, Tab starts at the first and Shift+Tab at the last.
    const int next = at < 0 ? (back ? n - 1 : 0) : (at + (back ? n - 1 : 1)) % n;
    set_focus(stops[static_cast<size_t>(next)]);
    return true;
}
