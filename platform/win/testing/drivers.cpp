// Drivers for tests: acting on the real widgets as a user would, and watching modal loops.
#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QWheelEvent>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <QKeyEvent>

#include <QPointer>

#include <algorithm>
#include <memory>
#include <vector>

#include "platform/win/app.h"
#include "platform/win/dc_internal.h"
#include "platform/win/help.h"
#include "platform/win/internal.h"
#include "platform/win/progress.h"
#include "platform/win/testing.h"

namespace {

// Drives live widgets with synthetic key, mouse, wheel and scroll bar input, reads back what they
// show, and lets a test act while a modal loop blocks it. The input drivers resolve a Window
// record to its Qt widget, so the input passes through the same handlers as a user's and can end
// as messages to the window procedure. A modal loop holds up its caller, so when_modal has to be
// called before the loop it waits for is opened. Its timers share one list, which
// test_platform_reset empties before it tears down windows and layer state.
constexpr int POLL_MS = 10;
// How long a modal loop may still run after a test's action before it is ended: only a guard
// against a test that hangs, so long enough that a loaded machine or a sanitizer build never
// reaches it while the dialog is still doing what the action asked (a durable store, a repaint).
constexpr int HANG_GUARD_MS = 30000;

// The timers when_modal left running: its watchers still waiting for a modal loop and the guards of
// the loops it acted on. test_platform_reset stops them, so that none outlives its test.
std::vector<QPointer<QTimer>>& pending_timers() {
    static std::vector<QPointer<QTimer>> timers;
    return timers;
}

// Hands out a parentless timer that is already in the list. Entries whose timer has been deleted
// are dropped first (QPointer turns null by itself), so the list does not grow with finished
// watchers. The caller disposes of the timer with deleteLater; one that it leaves alone lives
// until the reset.
QTimer* pending_timer() {
    auto& timers = pending_timers();
    std::erase_if(timers, [](const QPointer<QTimer>& t) { return t.isNull(); });
    auto* timer = new QTimer;
    timers.emplace_back(timer);
    return timer;
}

// Letters, digits and function keys are consecutive in both sets, so the offset carries over: 'C'
// is 'A' + 2 and gives Key_A + 2, which is Key_C. Pass letters in upper case: 'p' is 0x70, the
// code of VK_F1.
Qt::Key qt_key(uint16_t vk) {
    if (vk >= 'A' && vk <= 'Z') return static_cast<Qt::Key>(Qt::Key_A + (vk - 'A'));
    if (vk >= '0' && vk <= '9') return static_cast<Qt::Key>(Qt::Key_0 + (vk - '0'));
    if (vk >= VK_F1 && vk < VK_F1 + 12) return static_cast<Qt::Key>(Qt::Key_F1 + (vk - VK_F1));
    switch (vk) {
        case VK_BACK: return Qt::Key_Backspace;
        case VK_TAB: return Qt::Key_Tab;
        case VK_RETURN: return Qt::Key_Return;
        case VK_ESCAPE: return Qt::Key_Escape;
        case 0x20: return Qt::Key_Space;
        case VK_PRIOR: return Qt::Key_PageUp;
        case VK_NEXT: return Qt::Key_PageDown;
        case VK_END: return Qt::Key_End;
        case VK_HOME: return Qt::Key_Home;
        case VK_LEFT: return Qt::Key_Left;
        case VK_UP: return Qt::Key_Up;
        case VK_RIGHT: return Qt::Key_Right;
        case VK_DOWN: return Qt::Key_Down;
        case VK_INSERT: return Qt::Key_Insert;
        case VK_DELETE: return Qt::Key_Delete;
        default: return Qt::Key_unknown;
    }
}

Qt::KeyboardModifiers qt_modifiers(uint32_t mods) {
    Qt::KeyboardModifiers m;
    if (mods & KEYMOD_SHIFT) m |= Qt::ShiftModifier;
    if (mods & KEYMOD_CONTROL) m |= Qt::ControlModifier;
    if (mods & KEYMOD_ALT) m |= Qt::AltModifier;
    return m;
}

// The widget a key goes to: the target control's own editor, or the focused widget.
QWidget* key_target(Window* target) {
    // A control takes keys itself, any other window on its canvas if it has one. A null or dead
    // target is no error: it falls through to the focus lookup below.
    if (alive(target) && target->widget) {
        QWidget* w = target->kind == WindowKind::Control ? target->widget.data()
                     : target->canvas                    ? static_cast<QWidget*>(target->canvas.data())
                                                         : target->widget.data();
        // set_focus follows a control's proxy in the same way, so the key lands where the focus
        // would go.
        if (QWidget* proxy = w->focusProxy()) w = proxy;
        return w;
    }
    // A window just shown may not have the focus yet; the modal window, then the active one, stand
    // in for it. The result can still be null, which callers check.
    if (QWidget* f = QApplication::focusWidget()) return f;
    if (QWidget* m = QApplication::activeModalWidget()) return m;
    return QApplication::activeWindow();
}

QMessageBox* running_box() {
    // Searches from the innermost loop outwards. A dialog met first ends the search, because a box
    // beneath it is not the one taking input.
    for (auto it = modal_stack().rbegin(); it != modal_stack().rend(); ++it) {
        if (it->box) return it->box;
        if (it->dialog) return nullptr;
    }
    return nullptr;
}

QWidget* grab_widget(Window* w) {
    if (!alive(w) || !w->widget) return nullptr;
    return w->widget;
}

}  // namespace

void test_key(Window* target, uint16_t vk, uint32_t modifiers) {
    QWidget* w = key_target(target);
    if (!w) return;
    const Qt::Key key = qt_key(vk);
    // Qt knows Shift+Tab as a key of its own, Key_Backtab, and moves the focus backwards on that;
    // the Shift modifier stays set.
    if (key == Qt::Key_Tab && (modifiers & KEYMOD_SHIFT)) {
        QTest::keyClick(w, Qt::Key_Backtab, qt_modifiers(modifiers));
        return;
    }
    QTest::keyClick(w, key, qt_modifiers(modifiers));
}

void test_type(Window* target, const char* text) {
    QWidget* w = key_target(target);
    if (!w || !text) return;
    const QString s = from_1252(text);
    for (const QChar ch : s) {
        // Printable ASCII only. A line feed (0x0A) takes the path below with key code 0, so it
        // does not act as Return; use test_key with VK_RETURN for that.
        if (ch.unicode() >= 0x20 && ch.unicode() < 0x7F) {
            QTest::keyClick(w, static_cast<char>(ch.unicode()));
            continue;
        }
        // Characters without a key of their own arrive as text, as an input method would send them.
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(ch));
        QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(w, &press);
        QApplication::sendEvent(w, &release);
    }
}

void test_click(Window* control) {
    if (!alive(control) || !control->widget) return;
    QWidget* w = control->widget;
    if (auto* button = qobject_cast<QAbstractButton*>(w)) {
        QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
        return;
    }
    QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
}

void test_click_at(Window* window, int x, int y, bool right, bool double_click) {
    if (!alive(window)) return;
    // With a canvas, x and y are client coordinates, so the menu bar's height is not part of y.
    QWidget* w = window->canvas ? static_cast<QWidget*>(window->canvas.data()) : window->widget.data();
    if (!w) return;
    const Qt::MouseButton button = right ? Qt::RightButton : Qt::LeftButton;
    if (double_click) {
        // As a user's double click arrives: press, release, double click, release.
        QTest::mouseClick(w, button, {}, QPoint(x, y));
        QTest::mouseDClick(w, button, {}, QPoint(x, y));
        QTest::mouseRelease(w, button, {}, QPoint(x, y));
    } else {
        QTest::mouseClick(w, button, {}, QPoint(x, y));
    }
}

void test_wheel(Window* window, int x, int y, int angle, bool on_scroll_bar) {
    if (!alive(window)) return;
    QWidget* w = window->canvas ? static_cast<QWidget*>(window->canvas.data()) : window->widget.data();
    // The bar's own wheel handler passes the event to wheel_scroll for the same window. The
    // position is then relative to the bar, and a window without a vertical bar gets nothing.
    if (on_scroll_bar) w = window->bars[SB_VERT];
    if (!w) return;
    const QPointF at(x, y);
    // A positive angle scrolls up. wheel_scroll adds angles up until they make a whole
    // WHEEL_NOTCH, so a smaller angle sends no message but counts towards the next event.
    QWheelEvent event(at, w->mapToGlobal(at), QPoint(), QPoint(0, angle), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(w, &event);
}

void test_pick(Window* dialog, int id, int index, bool double_click) {
    Window* c = control_of(dialog, id);
    if (!c || !c->widget) return;
    if (auto* list = qobject_cast<QListWidget*>(c->widget.data())) {
        QListWidgetItem* item = list->item(index);
        if (!item) return;
        // The item must be in view before its rectangle is taken, or the click would fall outside
        // the viewport, which is the widget that receives an item view's mouse events.
        list->scrollToItem(item);
        const QPoint at = list->visualItemRect(item).center();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
        if (double_click) QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
    } else if (auto* combo = qobject_cast<QComboBox*>(c->widget.data())) {
        if (index < 0 || index >= combo->count()) return;
        combo->setCurrentIndex(index);
        // Qt emits activated only for a user's choice, not for setCurrentIndex, so it is sent by
        // hand, even if the index was already current.
        emit combo->activated(index);
    }
}

void test_scroll(Window* window, ScrollBar bar, uint16_t code, int position) {
    if (!alive(window) || !window->bars[bar]) return;
    QScrollBar* sb = window->bars[bar];
    switch (code) {
        // triggerAction emits actionTriggered, which make_bar connects to map_scroll_action; the
        // window gets the matching scroll code and then SB_ENDSCROLL.
        case SB_LINEUP: sb->triggerAction(QAbstractSlider::SliderSingleStepSub); break;
        case SB_LINEDOWN: sb->triggerAction(QAbstractSlider::SliderSingleStepAdd); break;
        case SB_PAGEUP: sb->triggerAction(QAbstractSlider::SliderPageStepSub); break;
        case SB_PAGEDOWN: sb->triggerAction(QAbstractSlider::SliderPageStepAdd); break;
        case SB_THUMBPOSITION:
            // A whole drag: moving the slider while it is down sends SB_THUMBTRACK, and letting go
            // emits sliderReleased, from which thumb_released sends SB_THUMBPOSITION. Without the
            // press, there would be no release to report.
            sb->setSliderDown(true);
            sb->setSliderPosition(position);
            sb->setSliderDown(false);
            break;
        default: break;
    }
}

void test_close(Window* window) {
    // For a main window this only asks: its closeEvent ignores the event and delivers WM_CLOSE, so
    // the window procedure decides whether it goes.
    if (alive(window) && window->widget) window->widget->window()->close();
}

std::string shown_text(const Window* control) {
    if (!alive(control) || !control->widget) return "";
    if (auto* label = qobject_cast<QLabel*>(control->widget.data())) return to_1252(label->text());
    return "";
}

bool print_dialog_shown(PrintChoice* shown, std::vector<std::string>* printers) {
    return print_dialog_showing(shown, printers);
}
bool print_dialog_pick(const PrintChoice& choice, bool confirm) { return print_dialog_act(choice, confirm); }

Window* active_modal_dialog() {
    if (modal_stack().empty()) return nullptr;
    return modal_stack().back().dialog;
}

bool modal_message_box_text(std::string* text, std::string* caption) {
    QMessageBox* box = running_box();
    if (!box || !box->isVisible()) return false;
    if (text) *text = to_1252(box->text());
    if (caption) *caption = to_1252(box->windowTitle());
    return true;
}

bool press_message_box_button(int button) {
    QMessageBox* box = running_box();
    if (!box) return false;
    // An id outside this list becomes NoButton, for which the box has no button. The result is
    // then false, as it is for IDYES on a box that offers only OK.
    const QMessageBox::StandardButton wanted =
        button == IDOK ? QMessageBox::Ok : button == IDCANCEL ? QMessageBox::Cancel
        : button == IDYES ? QMessageBox::Yes : button == IDNO ? QMessageBox::No
        : button == IDRETRY ? QMessageBox::Retry : button == IDABORT ? QMessageBox::Abort
        : button == IDIGNORE ? QMessageBox::Ignore : QMessageBox::NoButton;
    QAbstractButton* b = box->button(wanted);
    if (!b) return false;
    b->click();
    return true;
}

// Returns at once; the action runs later, from the event loop of the modal window, and gets null
// if a message box is on top. The depth is taken now, so loops already running do not count.
void when_modal(std::function<void(Window*)> action, int timeout_ms) {
    // Polls until a modal loop runs that is deeper than the ones running now.
    const size_t depth = modal_stack().size();
    QTimer* timer = pending_timer();
    // Counts ticks, not clock time: a timeout of 1000 means 100 polls, however late they come.
    auto waited = std::make_shared<int>(0);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, waited, depth, action, timeout_ms] {
        *waited += POLL_MS;
        const bool deeper = modal_stack().size() > depth;
        // A loop can be on the stack before its window is visible; the action then waits for a
        // later tick.
        const bool shown = deeper && (modal_stack().back().dialog
                                          ? modal_stack().back().dialog->widget && modal_stack().back().dialog->widget->isVisible()
                                          : modal_stack().back().box && modal_stack().back().box->isVisible());
        if (shown) {
            // Stopped before the action, which may run an event loop of its own in which this
            // timer would fire again.
            timer->stop();
            timer->deleteLater();
            // Copied, because the action may close this loop or open another and so change the
            // stack.
            const ModalEntry entry = modal_stack().back();
            action(entry.dialog);
            // A guard that ends that loop if the action left it running.
            QPointer<QMessageBox> box = entry.box;
            Window* dialog = entry.dialog;
            QTimer* guard = pending_timer();
            guard->setSingleShot(true);
            // If the loop has ended by then, the box pointer is null or the dialog no longer
            // alive, and the guard does nothing but delete itself.
            QObject::connect(guard, &QTimer::timeout, guard, [guard, box, dialog] {
                guard->deleteLater();
                if (box) box->done(0);
                if (alive(dialog)) end_dialog(dialog, -1);
            });
            // The timeout can only lengthen the guard: 5000 still gives 30000, while 60000 gives
            // 60000.
            guard->start(std::max(timeout_ms, HANG_GUARD_MS));
            return;
        }
        // Tested after the window check, so a window that appears on the last tick still counts.
        // Giving up is silent: the action is not called.
        if (*waited >= timeout_ms) {
            timer->stop();
            timer->deleteLater();
        }
    });
    timer->start(POLL_MS);
}

void test_platform_reset() {
    progress_cancel_at(0);
    // Timers go first, so that no watcher or guard acts on the windows being torn down. Call the
    // reset outside a when_modal action, whose own timer is in this list.
    for (const QPointer<QTimer>& timer : pending_timers()) delete timer.data();
    pending_timers().clear();

    // Top-level windows first: each takes its children and owned windows with it.
    msgbox_set_auto_answer(true);
    // One pass may not be enough: destroy_window merely ends a modal dialog that is still running,
    // and handlers may open new windows. The limit keeps such a case from looping forever.
    for (int round = 0; round < 8 && !live_windows().empty(); ++round) {
        // A copy, since destroying one window can take others off the live list.
        const std::vector<Window*> standing(live_windows().begin(), live_windows().end());
        for (Window* w : standing) {
            if (!alive(w)) continue;
            const Window* parent = get_parent(w);
            if (parent == nullptr || !alive(parent)) destroy_window(w);
        }
    }
    win_help(nullptr, "", HELP_QUIT, nullptr);   // the help window is no window of the layer's list
    // Runs while message boxes are still answered automatically, and ahead of the clearing calls
    // below, so that anything late handlers leave behind comes before them.
    process_pending_messages();
    set_cursor(CURSOR_ARROW);

    msgbox_clear();
    msgbox_set_auto_answer(false);
    sounds_clear();
    common_dialogs_clear();
    common_dialogs_set_auto_cancel(false);
    printed_jobs_clear();
    draw_recording_stop();
    set_key_hook(nullptr);
    reset_quit();
    forget_instance_lock();
}

Color window_pixel(Window* window, int x, int y) {
    if (!alive(window)) return 0;
    // Paints what is still pending, so that the pixel shows the window's current state.
    update_window(window);
    QWidget* w = window->canvas ? static_cast<QWidget*>(window->canvas.data()) : window->widget.data();
    const QImage image = w->grab().toImage();
    // A point outside the image gives 0, the same answer as for a dead window.
    if (!image.valid(x, y)) return 0;
    const QColor c = image.pixelColor(x, y);
    return rgb(static_cast<uint8_t>(c.red()), static_cast<uint8_t>(c.green()), static_cast<uint8_t>(c.blue()));
}

bool save_window_png(Window* window, const char* path) {
    QWidget* w = grab_widget(window);
    if (!w || !path) return false;
    update_window(window);
    process_pending_messages();
    // Takes the whole widget, so a main window's picture includes its menu bar and scroll bars,
    // unlike window_pixel, which reads the canvas. The format is PNG whatever the path's
    // extension, and a failed write returns false.
    return w->grab().save(QString::fromLocal8Bit(path), "PNG");
}
