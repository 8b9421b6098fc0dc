// Window handles, window classes, the main window's frame (menu bar, client area, scroll bars) and
// the window services of window.h.
#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QEvent>
#include <QHash>
#include <QMargins>
#include <QMenuBar>
#include <QScreen>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QStyle>
#include <QWheelEvent>
#include <QWindow>

#include <memory>
#include <optional>
#include <string>

#include "platform/win/internal.h"

namespace {

// Joins a message-based window interface to Qt widgets. Qt events on frames and scroll bars, and
// posted messages from the event queue, become numbered messages that pass through deliver(),
// which calls the window's or dialog's procedure. Such a call may destroy the window, so code that
// goes on afterwards tests alive() before it relies on the window again. widget_map() leads from a
// widget to its record: create_window enters the frame there, and remove_window_tree takes the
// entries out. Scroll positions belong to the record, and the Qt bars are set to match it.
QHash<const QObject*, Window*>& widget_map() {
    static QHash<const QObject*, Window*> map;
    return map;
}

// The strings are copies, so the caller's WindowClass need not outlive the registration. An empty
// icon or menu means none.
struct RegisteredClass {
    std::string name;
    WindowProc proc;
    std::string icon;
    std::string menu;
};
std::vector<RegisteredClass>& classes() {
    static std::vector<RegisteredClass> list;
    return list;
}

// The top-level frame of a main window: the menu bar on top, the client area, and the scroll bars
// at its right and bottom edges, laid out by hand so that the client rectangle is known at once.
class MainFrame : public QWidget {
public:
    explicit MainFrame(Window* w) : window(w) {}
    Window* window;
    bool created = false;   // WM_CREATE has been answered: WM_SIZE may follow
    // Asked-for position of the outer frame while the window manager has not framed the window yet
    // (a frame's size is known only once it is shown and decorated); applied by place_frame().
    std::optional<QPoint> frame_pos;
    // Once the frame's size is known, moves the client area so the frame's corner is where it was
    // asked for. Until then a move can only place the client area, which would put the title bar
    // above the requested corner (off the screen for a window asked for at the top edge).
    void place_frame() {
        // A maximised or minimised window keeps the asked-for place for when it is restored.
        if (!frame_pos || !isVisible() || !windowHandle() || windowState() != Qt::WindowNoState) return;
        // Known only from the native window; the margins stay null as long as there is no
        // decoration.
        const QMargins margins = windowHandle()->frameMargins();
        if (margins.isNull()) return;   // not decorated (yet): nothing to correct
        const QPoint target = client_origin_for_frame(frame_pos->x(), frame_pos->y(), margins);
        // Emptied before the move, because setGeometry raises a move event that calls place_frame
        // again; that call then returns at once.
        frame_pos.reset();
        if (geometry().topLeft() != target) setGeometry(QRect(target, size()));
    }
    // Qt holds back the resize event of a hidden widget until it is shown, so other functions also
    // call this directly when they need the client size now.
    void layout_parts() {
        const int width = this->width();
        int top = 0;
        if (window->menu_bar) {
            // A menu bar that wraps onto a second row gets taller as the window gets narrower.
            // Zero or less means that it gives no such height, and the size hint is used.
            const int menu_height = window->menu_bar->heightForWidth(width) > 0
                                        ? window->menu_bar->heightForWidth(width)
                                        : window->menu_bar->sizeHint().height();
            window->menu_bar->setGeometry(0, 0, width, menu_height);
            top = menu_height;
        }
        const int extent = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
        // A missing bar takes no room. With a width of 640 and an extent of 16, a vertical bar
        // leaves a client width of 624.
        const int right_bar = window->bars[SB_VERT] ? extent : 0;
        const int bottom_bar = window->bars[SB_HORZ] ? extent : 0;
        const int client_w = std::max(0, width - right_bar);
        const int client_h = std::max(0, height() - top - bottom_bar);
        if (window->canvas) window->canvas->setGeometry(0, top, client_w, client_h);
        if (window->bars[SB_VERT]) window->bars[SB_VERT]->setGeometry(client_w, top, right_bar, client_h);
        if (window->bars[SB_HORZ]) window->bars[SB_HORZ]->setGeometry(0, top + client_h, client_w, bottom_bar);
    }
protected:
    void resizeEvent(QResizeEvent*) override {
        layout_parts();
        // The parts are laid out in any case, but WM_SIZE waits until WM_CREATE is answered. The
        // frame can also outlive its window for a while, since its deletion is deferred.
        if (!created || !alive(window) || !window->canvas) return;
        const uintptr_t kind = isMinimized() ? SIZE_MINIMIZED : isMaximized() ? SIZE_MAXIMIZED : SIZE_RESTORED;
        // Reports the size of the canvas, which layout_parts has just set, and not that of the
        // frame.
        deliver(window, WM_SIZE, kind, mouse_lparam(window->canvas->width(), window->canvas->height()));
    }
    void closeEvent(QCloseEvent* event) override {
        // Ignoring the event keeps Qt from hiding the frame. The window procedure decides on
        // WM_CLOSE, and def_window_proc destroys the window.
        event->ignore();
        if (alive(window)) deliver(window, WM_CLOSE, 0, 0);
    }
    // The native window's expose and move events tell when the window manager has framed it.
    bool eventFilter(QObject* watched, QEvent* event) override {
        // The filter just watches: the event goes on to the native window afterwards.
        if (event->type() == QEvent::Expose || event->type() == QEvent::Move) place_frame();
        return QWidget::eventFilter(watched, event);
    }
    bool event(QEvent* event) override {
        // The native window does not exist yet in the constructor, so the filter is installed when
        // the frame is shown, and just once.
        if (event->type() == QEvent::Show && windowHandle() && !filtering) {
            windowHandle()->installEventFilter(this);
            filtering = true;
        }
        if (event->type() == QEvent::Move || event->type() == QEvent::Show) place_frame();
        if (event->type() == QEvent::WindowActivate && alive(window)) {
            QWidget* focus = QApplication::focusWidget();
            // If a child control holds the focus, the activation leaves it there and the procedure
            // gets no WM_SETFOCUS.
            if (!focus || focus == window->canvas.data()) deliver(window, WM_SETFOCUS, 0, 0);
        }
        return QWidget::event(event);
    }
private:
    bool filtering = false;   // the native window's events are watched
};

// Posted messages travel as events to one dispatcher, and are dropped for windows gone meanwhile.
class PostedMessage : public QEvent {
public:
    // Registered at first use, so the constructor and the dispatcher compare the same type number.
    static QEvent::Type kind() {
        static const int type = QEvent::registerEventType();
        return static_cast<QEvent::Type>(type);
    }
    PostedMessage(Window* w, uint32_t m, uintptr_t wp, intptr_t lp)
        : QEvent(kind()), window(w), message(m), wparam(wp), lparam(lp) {}
    Window* window;
    uint32_t message;
    uintptr_t wparam;
    intptr_t lparam;
};

class Dispatcher : public QObject {
public:
    bool event(QEvent* event) override {
        if (event->type() != PostedMessage::kind()) return QObject::event(event);
        auto* posted = static_cast<PostedMessage*>(event);
        if (alive(posted->window)) deliver(posted->window, posted->message, posted->wparam, posted->lparam);
        // Counts as handled even if the window is gone and the message was dropped.
        return true;
    }
};

Dispatcher* dispatcher() {
    static Dispatcher* d = new Dispatcher;   // lives for the process, like the application
    return d;
}

// Translates what the user did to the bar into scroll codes. The program is expected to answer
// with set_scroll_pos; without that the thumb stays where the record says.
void map_scroll_action(Window* w, ScrollBar bar, int action) {
    QScrollBar* sb = w->bars[bar];
    const uint32_t message = bar == SB_VERT ? WM_VSCROLL : WM_HSCROLL;
    uint16_t code;
    switch (action) {
        case QAbstractSlider::SliderSingleStepAdd: code = SB_LINEDOWN; break;
        case QAbstractSlider::SliderSingleStepSub: code = SB_LINEUP; break;
        case QAbstractSlider::SliderPageStepAdd: code = SB_PAGEDOWN; break;
        case QAbstractSlider::SliderPageStepSub: code = SB_PAGEUP; break;
        case QAbstractSlider::SliderToMinimum: code = SB_TOP; break;
        case QAbstractSlider::SliderToMaximum: code = SB_BOTTOM; break;
        case QAbstractSlider::SliderMove:
            // A drag reports the position under the mouse. It travels in 16 bits, so positions
            // from 0 to 65535 arrive unchanged. SB_ENDSCROLL follows later, when the thumb is
            // released.
            deliver(w, message, SB_THUMBTRACK, static_cast<uint16_t>(sb->sliderPosition()));
            return;
        default: return;
    }
    // The program moves the thumb itself (set_scroll_pos); undo the bar's own step first.
    {
        QSignalBlocker block(sb);
        // Qt has moved the slider position at this point but not yet its value, which it takes
        // from the slider position after the signal. Putting the position back therefore cancels
        // the step.
        sb->setSliderPosition(w->scroll_pos[bar]);
    }
    deliver(w, message, code, 0);
    // The procedure may have destroyed the window while handling the first message.
    if (alive(w)) deliver(w, message, SB_ENDSCROLL, 0);
}

void thumb_released(Window* w, ScrollBar bar) {
    QScrollBar* sb = w->bars[bar];
    const uint32_t message = bar == SB_VERT ? WM_VSCROLL : WM_HSCROLL;
    // Read before the message goes out, because the program may move the thumb while handling it.
    const int position = sb->sliderPosition();
    deliver(w, message, SB_THUMBPOSITION, static_cast<uint16_t>(position));
    if (!alive(w)) return;
    {
        QSignalBlocker block(sb);
        // The thumb goes where the program left the stored position. If the program ignored the
        // message, it jumps back to where the drag began.
        sb->setValue(w->scroll_pos[bar]);
        sb->setSliderPosition(w->scroll_pos[bar]);
    }
    deliver(w, message, SB_ENDSCROLL, 0);
}

// The wheel over a scroll bar scrolls as it does over the window's client area.
class WheelScrollBar : public QScrollBar {
public:
    WheelScrollBar(Window* w, Qt::Orientation orientation, QWidget* parent) : QScrollBar(orientation, parent), window_(w) {}
protected:
    // Replaces Qt's own wheel handling, which would move the bar without the program knowing.
    void wheelEvent(QWheelEvent* event) override { wheel_scroll(window_, event); }
private:
    Window* window_;
};

QScrollBar* make_bar(Window* w, QWidget* frame, ScrollBar bar) {
    auto* sb = new WheelScrollBar(w, bar == SB_VERT ? Qt::Vertical : Qt::Horizontal, frame);
    // The bar has nothing to scroll and stays disabled until set_scroll_range gives it a range
    // with max above min.
    sb->setRange(0, 0);
    sb->setEnabled(false);
    // A click on the bar leaves the keyboard focus where it was.
    sb->setFocusPolicy(Qt::NoFocus);
    // The bar is the context object, so the connection ends with it. Until its deferred deletion
    // the bar can outlive the window, hence the alive() test.
    QObject::connect(sb, &QAbstractSlider::actionTriggered, sb, [w, bar](int action) {
        if (alive(w)) map_scroll_action(w, bar, action);
    });
    QObject::connect(sb, &QAbstractSlider::sliderReleased, sb, [w, bar] {
        if (alive(w)) thumb_released(w, bar);
    });
    return sb;
}

}  // namespace

// ---- Handles (the records themselves: handles.cpp).
void bind_widget(QWidget* widget, Window* window) { widget_map().insert(widget, window); }

// Walks up the parents to the nearest living window, so an inner part of a control, such as its
// viewport, leads to the control. A null object gives null.
Window* window_of(const QObject* object) {
    for (const QObject* o = object; o; o = o->parent()) {
        auto it = widget_map().constFind(o);
        if (it != widget_map().constEnd() && it.value()->alive) return it.value();
    }
    return nullptr;
}

void bring_to_front(QWidget* widget) {
    if (!widget) return;
    static const bool can_raise = QGuiApplication::platformName() != QStringLiteral("offscreen");
    if (!can_raise) {
        widget->activateWindow();
        return;
    }
    widget->raise();
    // Without a window manager nothing keeps a dialog or a box above its owner: the modal windows
    // are raised again above whatever came up, in the order they were opened, and the last of them
    // keeps the input.
    QWidget* top_modal = nullptr;
    for (const ModalEntry& e : modal_stack()) {
        QWidget* modal = e.dialog != nullptr ? (alive(e.dialog) && e.dialog->widget ? e.dialog->widget->window() : nullptr)
                                             : static_cast<QWidget*>(e.box.data());
        if (modal == nullptr || !modal->isVisible()) continue;
        modal->raise();
        top_modal = modal;
    }
    (top_modal != nullptr ? top_modal : widget)->activateWindow();
}

// Takes a window down from the outside in: WM_DESTROY goes to the parent before its children, and
// WM_NCDESTROY follows when they are gone. The record is still alive during both messages, so a
// procedure can use the window's data.
void remove_window_tree(Window* w) {
    if (!alive(w) || w->in_destroy) return;
    // A WM_DESTROY handler that destroys the same window again comes back here and returns at
    // once.
    w->in_destroy = true;
    deliver(w, WM_DESTROY, 0, 0);
    // A copy, because a child removes itself from this list when it goes.
    const std::vector<Window*> children = w->children;
    for (Window* child : children) remove_window_tree(child);
    deliver(w, WM_NCDESTROY, 0, 0);
    // Must follow WM_NCDESTROY, since deliver() drops messages for a window that is gone. The
    // fields of the record stay readable afterwards, as the next lines rely on.
    window_gone(w);
    if (w->parent) {
        auto& siblings = w->parent->children;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), w), siblings.end());
    }
    // Several widgets can be bound to one window, so the whole map is searched. An entry left
    // behind could give a later widget at the same address the wrong window.
    for (auto it = widget_map().begin(); it != widget_map().end();) {
        it = it.value() == w ? widget_map().erase(it) : std::next(it);
    }
    if (w->widget && w->kind != WindowKind::Control) {
        w->widget->hide();
        // Deleted later, because this may run inside one of the widget's own event handlers, such
        // as closeEvent.
        w->widget->deleteLater();
    }
}

// ---- The mouse wheel.
void wheel_scroll(Window* w, QWheelEvent* event) {
    // Accepted even if nothing scrolls; otherwise Qt would offer the event to the parent widget
    // and the same turn could count twice.
    event->accept();
    // The window whose vertical scroll bar moves: this one, or the one a child dialog lies in.
    while (alive(w) && !w->bars[SB_VERT]) w = w->parent;
    if (!alive(w)) return;
    // Fine-grained wheels send parts of a notch, so the angles add up until they make a whole one.
    w->wheel_delta += event->angleDelta().y();
    const int notches = w->wheel_delta / WHEEL_NOTCH;
    if (notches == 0) return;
    // The rest is kept for the next event. If a notch is 120, a sum of 150 gives one notch and
    // leaves 30. Division rounds towards zero, so turning down works the same way with negative
    // values.
    w->wheel_delta -= notches * WHEEL_NOTCH;
    const uint16_t code = notches > 0 ? SB_LINEUP : SB_LINEDOWN;
    // With Qt's usual setting of 3 lines, two notches send six line messages.
    const int lines = std::abs(notches) * QApplication::wheelScrollLines();
    // A procedure may close the window in the middle of the series.
    for (int i = 0; i < lines && alive(w); ++i) deliver(w, WM_VSCROLL, code, 0);
    if (alive(w)) deliver(w, WM_VSCROLL, SB_ENDSCROLL, 0);
}

// ---- Uncovering.
namespace {

// A top-level window that stays above `below`: one it owns, directly or through other windows.
bool owned_by(const QWidget* window, const QWidget* below) {
    // In Qt the owner of a top-level window is its parent widget, so the walk crosses from window
    // to window through parentWidget().
    for (const QWidget* p = window->parentWidget(); p; p = p->parentWidget()) {
        if (p->window() == below) return true;
    }
    return false;
}

}  // namespace

// Gives the screen area that a widget leaves free when it disappears, in global coordinates, for
// uncover() to repaint. An empty rectangle means nothing to repaint.
QRect uncovered_area(const QWidget* hidden) {
    if (hidden->isWindow()) {
        const Qt::WindowType type = hidden->windowType();
        if (type == Qt::Popup || type == Qt::ToolTip || type == Qt::SplashScreen || type == Qt::Desktop) return {};
        return hidden->frameGeometry();
    }
    const Window* w = window_of(hidden);
    // Of the widgets inside a window, the one that counts is the outer widget of a child dialog;
    // controls and inner parts give an empty area.
    if (!w || w->kind != WindowKind::ChildDialog || w->widget.data() != hidden) return {};
    return QRect(hidden->mapToGlobal(QPoint(0, 0)), hidden->size());
}

// Marks the freed area for repainting in the visible canvases it touches, less what other windows
// owned by the same top-level window still cover.
void uncover(const QWidget* hidden, const QRect& area) {
    const QWidgetList tops = QApplication::topLevelWidgets();
    for (Window* w : live_windows()) {
        Canvas* c = w->canvas.data();
        // Canvases inside the hidden widget disappear with it and need no repaint.
        if (!c || c == hidden || hidden->isAncestorOf(c) || !c->isVisible()) continue;
        const QWidget* top = static_cast<QWidget*>(c)->window();
        // The area is moved from screen to canvas coordinates and cut to the canvas. It is empty
        // for a canvas elsewhere on the screen, and the loops then do nothing.
        QRegion region = QRegion(QRect(c->mapFromGlobal(area.topLeft()), area.size())) & c->rect();
        for (const QWidget* above : tops) {
            if (region.isEmpty()) break;
            // An owned window stays above its owner, so what it covers is still hidden. Windows
            // without that tie are not subtracted, since their order is not known here.
            if (above == top || above == hidden || !above->isVisible() || !owned_by(above, top)) continue;
            const QRect cover = above->frameGeometry();
            region -= QRect(c->mapFromGlobal(cover.topLeft()), cover.size());
        }
        for (const QRect& part : region) c->invalidate(part, true);
    }
}

// ---- Classes and windows.
bool register_class(const WindowClass& wc) {
    if (!wc.name || !*wc.name || !wc.proc) return false;
    for (const auto& c : classes()) {
        // The first registration of a name stands; a second one fails and changes nothing.
        if (c.name == wc.name) return false;
    }
    classes().push_back({wc.name, wc.proc, wc.icon ? wc.icon : "", wc.menu ? wc.menu : ""});
    return true;
}

// Builds the record, the frame and its parts, and then lets the procedure answer WM_CREATE.
// Returns null for an unknown class, a missing menu, or a window refused or destroyed during
// WM_CREATE. The window is not shown yet.
Window* create_window(const char* class_name, const char* title, uint32_t style, int x, int y,
                      int width, int height, Window* parent) {
    const RegisteredClass* wc = nullptr;
    for (const auto& c : classes()) {
        if (class_name && c.name == class_name) wc = &c;
    }
    if (!wc) return nullptr;
    const MenuResource* menu = nullptr;
    if (!wc->menu.empty()) {
        // Looked up before the record exists, so a missing menu leaves nothing to undo.
        menu = find_menu(wc->menu.c_str());
        if (!menu) return nullptr;
    }
    Window* w = new_window(WindowKind::Main);
    w->proc = wc->proc;
    w->style = style;
    w->parent = nullptr;
    // The given parent is kept as the owner, so get_parent returns null for a main window.
    w->owner = parent;
    auto* frame = new MainFrame(w);
    w->widget = frame;
    bind_widget(frame, w);
    frame->setWindowTitle(from_1252(title ? title : ""));
    if (!wc->icon.empty()) {
        if (Icon* icon = load_icon(wc->icon.c_str())) {
            frame->setWindowIcon(icon_to_qicon(icon));
            delete_icon(icon);
        }
    }
    if (menu) {
        w->menu_bar = new QMenuBar(frame);
        // Keeps the menu bar inside the frame, where layout_parts reserves its height, even on
        // platforms with a shared menu bar.
        w->menu_bar->setNativeMenuBar(false);
        build_menu_bar(w, w->menu_bar, *menu);
    }
    w->canvas = new Canvas(w, frame);
    // The canvas takes the focus when clicked but is no stop for the Tab key.
    w->canvas->setFocusPolicy(Qt::ClickFocus);
    // Bars the style does not ask for are not created, and the scroll functions ignore calls for
    // them.
    if (style & WS_VSCROLL) w->bars[SB_VERT] = make_bar(w, frame, SB_VERT);
    if (style & WS_HSCROLL) w->bars[SB_HORZ] = make_bar(w, frame, SB_HORZ);
    const int sx = x == CW_USEDEFAULT ? 0 : x;
    const int sy = y == CW_USEDEFAULT ? 0 : y;
    const int sw = width == CW_USEDEFAULT ? 640 : width;
    const int sh = height == CW_USEDEFAULT ? 480 : height;
    // Placed before WM_CREATE, so that the procedure already finds the real client size. WM_SIZE
    // is still held back at this point.
    move_window(w, sx, sy, sw, sh, false);
    // The answer -1 refuses the window. It is taken down in the normal way, so the procedure still
    // gets WM_DESTROY.
    if (deliver(w, WM_CREATE, 0, 0) == -1) {
        remove_window_tree(w);
        return nullptr;
    }
    frame->created = true;
    // The procedure may have destroyed the window in WM_CREATE without answering -1.
    return alive(w) ? w : nullptr;
}

void destroy_window(Window* window) {
    if (!alive(window)) return;
    // The loop of a modal dialog is still running further up the call stack, so the dialog is just
    // told to end, with the result 0.
    if (window->kind == WindowKind::Dialog && window->modal && !window->ended) {
        end_dialog(window, 0);
        return;
    }
    remove_window_tree(window);
}

// Returns whether the window was visible before, not whether the call succeeded.
bool show_window(Window* w, ShowState state) {
    if (!alive(w) || !w->widget) return false;
    const bool was_visible = w->widget->isVisible();
    QWidget* widget = w->widget;
    switch (state) {
        case SW_HIDE: widget->hide(); break;
        case SW_MAXIMIZE: widget->showMaximized(); break;
        case SW_MINIMIZE: widget->showMinimized(); break;
        case SW_RESTORE: widget->showNormal(); break;
        default:
            // Keeps a maximised window maximised when it is shown again.
            if (widget->isWindow() && widget->isMaximized()) widget->showMaximized();
            else widget->show();
            break;
    }
    if (state != SW_HIDE && widget->isWindow()) {
        // Without a window manager nothing activates a new window; do it as a desktop would.
        bring_to_front(widget);
    }
    // Sizes the canvas now, without waiting for the resize event.
    if (auto* frame = dynamic_cast<MainFrame*>(widget)) frame->layout_parts();
    return was_visible;
}

// Paints the window and its direct children at once; deeper descendants are not reached.
void update_window(Window* w) {
    if (!alive(w)) return;
    if (w->canvas) w->canvas->paint_now();
    // Painting runs program code that may change the list of children, hence the copy and the
    // alive() test.
    for (Window* child : std::vector<Window*>(w->children)) {
        if (alive(child) && child->canvas) child->canvas->paint_now();
    }
}

bool is_zoomed(const Window* w) { return alive(w) && w->widget && w->widget->isMaximized(); }
bool is_window_visible(const Window* w) { return alive(w) && w->widget && w->widget->isVisible(); }

Rect get_client_rect(const Window* w) {
    if (!alive(w)) return {0, 0, 0, 0};
    // A frame resized while hidden has not had its resize event, so its canvas could still have
    // the old size.
    if (auto* frame = dynamic_cast<MainFrame*>(w->widget.data())) frame->layout_parts();
    const QWidget* client = w->canvas ? static_cast<const QWidget*>(w->canvas.data()) : w->widget.data();
    if (!client) return {0, 0, 0, 0};
    return {0, 0, client->width(), client->height()};
}

Rect get_window_rect(const Window* w) {
    if (!alive(w) || !w->widget) return {0, 0, 0, 0};
    QRect r;
    if (w->widget->isWindow()) {
        r = w->widget->frameGeometry();
    } else {
        r = QRect(w->widget->mapToGlobal(QPoint(0, 0)), w->widget->size());
    }
    // Right and bottom lie just outside the window: left 10 and width 100 give 110, whereas
    // QRect::right() would give 109.
    return {r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
}

// For a top-level window, position and size mean the outer frame; for a child they mean the widget
// itself within its parent.
void move_window(Window* w, int x, int y, int width, int height, bool repaint) {
    if (!alive(w) || !w->widget) return;
    QWidget* widget = w->widget;
    if (widget->isWindow()) {
        const QRect frame = widget->frameGeometry();
        const QRect inner = widget->geometry();
        // Qt's resize sets the inner size, so the frame is taken off: an outer width of 640 with a
        // frame 16 wider than the inside leaves 624. Before decoration the difference is 0.
        const int extra_w = frame.width() - inner.width();
        const int extra_h = frame.height() - inner.height();
        widget->move(x, y);
        widget->resize(std::max(1, width - extra_w), std::max(1, height - extra_h));
        if (auto* main = dynamic_cast<MainFrame*>(widget)) {
            // Hidden, the frame is not known and the move placed only the client area; a shown,
            // framed window has been placed by its frame already.
            if (widget->isVisible() && extra_w + extra_h > 0) main->frame_pos.reset();
            else main->frame_pos = QPoint(x, y);
            // Does nothing while the window is hidden; the remembered position is then used when
            // the frame appears.
            main->place_frame();
            main->layout_parts();
        }
        // A dialog has no layout_parts, so its canvas is stretched over the widget here.
        if (w->kind == WindowKind::Dialog && w->canvas) w->canvas->setGeometry(0, 0, widget->width(), widget->height());
    } else {
        widget->setGeometry(x, y, std::max(0, width), std::max(0, height));
    }
    if (repaint && w->canvas) invalidate_rect(w, nullptr, true);
}

// Asked for at (0, 0) with margins of 8 at the left and 31 at the top, the client area has to
// start at (8, 31).
QPoint client_origin_for_frame(int frame_x, int frame_y, const QMargins& frame) {
    return {frame_x + frame.left(), frame_y + frame.top()};
}

int screen_width() {
    // The primary screen can be null, and the fixed size then stands in.
    QScreen* s = QGuiApplication::primaryScreen();
    return s ? s->geometry().width() : 640;
}
int screen_height() {
    QScreen* s = QGuiApplication::primaryScreen();
    return s ? s->geometry().height() : 480;
}

Window* get_parent(const Window* w) { return alive(w) ? w->parent : nullptr; }
int get_dlg_ctrl_id(const Window* w) { return alive(w) && w->kind == WindowKind::Control ? w->id : 0; }

// ---- Focus and activation.
Window* set_focus(Window* w) {
    // Read before the focus moves, because it is the return value. For a dead window it is
    // returned and the focus stays.
    Window* before = get_focus();
    if (!alive(w) || !w->widget) return before;
    if (w->kind == WindowKind::Dialog || w->kind == WindowKind::ChildDialog) {
        // A dialog passes the focus on to the control that had it last, or to its first tab stop.
        QWidget* last = w->canvas ? w->canvas->focusWidget() : nullptr;
        // The canvas itself does not count as the last control, since focus on the dialog's
        // background would leave the keys without a control.
        if (last && last != w->canvas.data() && w->canvas->isAncestorOf(last)) {
            last->setFocus(Qt::OtherFocusReason);
        } else {
            focus_first_tab_stop(w);
        }
        return before;
    }
    QWidget* target = w->widget;
    // A main window takes its keys on the canvas, not on the frame around it.
    if (w->kind != WindowKind::Control && w->canvas) target = w->canvas;
    if (w->kind == WindowKind::Control) {
        if (QWidget* proxy = target->focusProxy()) target = proxy;
    }
    target->setFocus(Qt::OtherFocusReason);
    return before;
}

Window* get_focus() {
    // A window just shown may not be activated yet (activation comes as a later event, and without
    // a window manager only when asked for): the application's focus widget is then none, or still
    // one of the window underneath. While a modal dialog or message box runs the keys go to it, so
    // the control that takes them is its focus widget; otherwise that of the active window.
    QWidget* focus = QApplication::focusWidget();
    QWidget* modal = QApplication::activeModalWidget();
    if (modal && (!focus || focus->window() != modal)) {
        focus = modal->focusWidget();
    } else if (!focus) {
        if (QWidget* top = QApplication::activeWindow()) focus = top->focusWidget();
    }
    // The focus widget may be an inner part of a control; this leads to the control itself.
    return window_of(focus);
}

Window* get_active_window() {
    // A running modal window goes before the active one, because activation may still be pending
    // when it has just opened.
    QWidget* active = QApplication::activeModalWidget();
    if (!active) active = QApplication::activeWindow();
    Window* w = window_of(active);
    while (w && w->kind == WindowKind::Control) w = w->parent;
    return w;
}

void set_active_window(Window* w) {
    if (!alive(w) || !w->widget) return;
    QWidget* top = w->widget->window();
    bring_to_front(top);
}

// ---- Messages.
intptr_t send_message(Window* w, uint32_t message, uintptr_t wparam, intptr_t lparam) {
    // Runs the procedure before returning, unlike post_message.
    if (!alive(w)) return 0;
    return deliver(w, message, wparam, lparam);
}

bool post_message(Window* w, uint32_t message, uintptr_t wparam, intptr_t lparam) {
    if (!alive(w)) return false;
    // The event queue takes ownership of the event. True says only that the message was queued: if
    // the window goes before delivery, the message is dropped.
    QCoreApplication::postEvent(dispatcher(), new PostedMessage(w, message, wparam, lparam));
    return true;
}

// Gives the answers for what a main window's procedure leaves over. The procedure has to call this
// itself, since deliver() does not do so after it.
intptr_t def_window_proc(Window* w, uint32_t message, uintptr_t, intptr_t) {
    switch (message) {
        case WM_CLOSE: destroy_window(w); return 0;
        case WM_QUERYENDSESSION: return 1;
        case WM_PAINT: {
            PaintInfo info;
            DeviceContext* dc = begin_paint(w, &info);
            end_paint(w, dc);
            return 0;
        }
        default: return 0;
    }
}

intptr_t deliver(Window* w, uint32_t message, uintptr_t wparam, intptr_t lparam) {
    if (!alive(w)) return 0;
    // The procedure's answer is final here. A dialog's zero, by contrast, leads on to the default
    // handling below.
    if (w->kind == WindowKind::Main) {
        return w->proc ? w->proc(w, message, wparam, lparam) : def_window_proc(w, message, wparam, lparam);
    }
    // Controls have no procedure of their own, so a message sent to one has no effect and gives 0.
    if (w->kind == WindowKind::Control) return 0;
    const intptr_t answer = w->dialog_proc ? w->dialog_proc(w, message, wparam, lparam) : 0;
    // A nonzero answer means handled. The procedure may also have ended the dialog, and nothing
    // may then be done with it.
    if (answer != 0 || !alive(w)) return answer;
    // The dialog manager's own handling of what the procedure left.
    switch (message) {
        case WM_PAINT: {
            PaintInfo info;
            DeviceContext* dc = begin_paint(w, &info);
            end_paint(w, dc);
            return 0;
        }
        case WM_CLOSE:
            // Closing a dialog is reported as its Cancel button, so the procedure needs just one
            // way out.
            send_command(w, IDCANCEL, BN_CLICKED);
            return 0;
        default: return 0;
    }
}

// ---- Scroll bars.
void set_scroll_range(Window* w, ScrollBar bar, int min, int max, bool) {
    if (!alive(w) || !w->bars[bar]) return;
    // Limits given in the wrong order are exchanged, because std::clamp below requires min not to
    // be above max.
    if (max < min) std::swap(min, max);
    w->scroll_min[bar] = min;
    w->scroll_max[bar] = max;
    // A position outside the new range moves to its nearest end: 25 becomes 10 in a range from 0
    // to 10.
    w->scroll_pos[bar] = std::clamp(w->scroll_pos[bar], min, max);
    QScrollBar* sb = w->bars[bar];
    // Changes made by the program must not be signalled as if the user had moved the bar.
    QSignalBlocker block(sb);
    sb->setRange(min, max);
    sb->setPageStep(1);
    sb->setValue(w->scroll_pos[bar]);
    // With equal limits there is nothing to scroll, and the bar is greyed out.
    sb->setEnabled(max > min);
}

void get_scroll_range(const Window* w, ScrollBar bar, int* min, int* max) {
    // A dead window or a missing bar reads as a range from 0 to 0, so the outputs are set in
    // either case.
    const bool ok = alive(w) && w->bars[bar];
    if (min) *min = ok ? w->scroll_min[bar] : 0;
    if (max) *max = ok ? w->scroll_max[bar] : 0;
}

// Returns the position before the change, or 0 without a bar.
int set_scroll_pos(Window* w, ScrollBar bar, int pos, bool) {
    if (!alive(w) || !w->bars[bar]) return 0;
    const int before = w->scroll_pos[bar];
    w->scroll_pos[bar] = std::clamp(pos, w->scroll_min[bar], w->scroll_max[bar]);
    QScrollBar* sb = w->bars[bar];
    // During a drag the thumb stays under the mouse and just the stored position changes;
    // thumb_released brings the two together afterwards.
    if (!sb->isSliderDown()) {
        QSignalBlocker block(sb);
        sb->setValue(w->scroll_pos[bar]);
        sb->setSliderPosition(w->scroll_pos[bar]);
    }
    return before;
}

int get_scroll_pos(const Window* w, ScrollBar bar) {
    return alive(w) && w->bars[bar] ? w->scroll_pos[bar] : 0;
}

// ---- Window text.
int get_window_text(const Window* w, char* buffer, int size) {
    // Even for a dead window the buffer ends up as an empty, terminated string, and the result is
    // 0.
    if (!alive(w) || !w->widget) return copy_out("", buffer, size);
    if (w->kind == WindowKind::Control && w->parent) return get_dlg_item_text(w->parent, w->id, buffer, size);
    // Text too long for the buffer is cut, and the result counts the bytes stored without the
    // terminator.
    return copy_out(to_1252(w->widget->windowTitle()), buffer, size);
}
