// The painting surface of main windows and dialogs, the invalid region and the paint message.
#include <QCoreApplication>
#include <QEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QWheelEvent>

#include "platform/win/dc_internal.h"
#include "platform/win/internal.h"

namespace {

// The static makes the type number register once; later calls return the same one, so event() can
// recognise what invalidate() posted.
QEvent::Type paint_request_type() {
    static const int type = QEvent::registerEventType();
    return static_cast<QEvent::Type>(type);
}

QColor qcolor(Color c) { return QColor(red_of(c), green_of(c), blue_of(c)); }

uintptr_t mouse_modifiers(const QMouseEvent* event) {
    uintptr_t flags = 0;
    if (event->modifiers() & Qt::ShiftModifier) flags |= KEYMOD_SHIFT;
    if (event->modifiers() & Qt::ControlModifier) flags |= KEYMOD_CONTROL;
    return flags;
}

}  // namespace

Canvas::Canvas(Window* w, QWidget* parent) : QWidget(parent), window(w) {
    bind_widget(this, w);
    // Tells Qt not to clear the widget first: paintEvent covers the exposed area with opaque
    // pixels from the backing image.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void Canvas::ensure_backing() {
    // At least 1 by 1, because a QImage of zero size is null and cannot be painted on.
    const QSize want = size().expandedTo(QSize(1, 1));
    if (backing.size() == want) return;
    QImage grown(want, QImage::Format_RGB32);
    // Old pixels stay at the top left. Growing from 100x50 to 120x50 leaves a strip 20 wide in the
    // background colour; shrinking cuts off the rest.
    grown.fill(qcolor(background));
    if (!backing.isNull()) {
        QPainter p(&grown);
        p.drawImage(0, 0, backing);
    }
    backing = grown;
}

void Canvas::invalidate(const QRect& rect, bool erase_it) {
    const QRect clipped = rect.intersected(QRect(QPoint(0, 0), size()));
    if (clipped.isEmpty()) return;
    invalid += clipped;
    // Once one caller asks for erasing, it stays asked for until the next paint, even if later
    // calls pass false.
    erase = erase || erase_it;
    // However many areas are invalidated before the event loop runs, one request is queued and
    // they are painted together.
    if (!paint_posted) {
        paint_posted = true;
        QCoreApplication::postEvent(this, new QEvent(paint_request_type()));
    }
}

void Canvas::paint_now() {
    if (invalid.isEmpty() || !alive(window)) return;
    ensure_backing();
    deliver(window, WM_PAINT, 0, 0);
    // A procedure that did not paint leaves nothing invalid behind it, as the default handling would.
    invalid = QRegion();
    erase = false;
    // The procedure drew into the backing image; this asks Qt for the paintEvent that copies it to
    // the screen.
    update();
}

bool Canvas::event(QEvent* e) {
    if (e->type() == paint_request_type()) {
        // Cleared first, so that a later invalidate() can post a new request.
        paint_posted = false;
        paint_now();
        return true;
    }
    return QWidget::event(e);
}

void Canvas::paintEvent(QPaintEvent* e) {
    // Copies finished pixels only. The window procedure is not called from here, so it runs
    // outside Qt's own painting.
    ensure_backing();
    QPainter p(this);
    p.drawImage(e->rect(), backing, e->rect());
}

void Canvas::resizeEvent(QResizeEvent*) {
    ensure_backing();
    invalidate(rect(), true);
}

void Canvas::showEvent(QShowEvent*) {
    ensure_backing();
    invalidate(rect(), true);
}

void Canvas::mousePressEvent(QMouseEvent* e) {
    const QPoint p = e->position().toPoint();
    if (e->button() == Qt::LeftButton) deliver(window, WM_LBUTTONDOWN, mouse_modifiers(e), mouse_lparam(p.x(), p.y()));
    if (e->button() == Qt::RightButton) deliver(window, WM_RBUTTONDOWN, mouse_modifiers(e), mouse_lparam(p.x(), p.y()));
}

void Canvas::mouseReleaseEvent(QMouseEvent* e) {
    const QPoint p = e->position().toPoint();
    if (e->button() == Qt::LeftButton) deliver(window, WM_LBUTTONUP, mouse_modifiers(e), mouse_lparam(p.x(), p.y()));
}

void Canvas::mouseDoubleClickEvent(QMouseEvent* e) {
    // Qt sends this in place of the second press, and the base class is not called, so that press
    // arrives as a double click and not also as a button-down.
    const QPoint p = e->position().toPoint();
    if (e->button() == Qt::LeftButton) deliver(window, WM_LBUTTONDBLCLK, mouse_modifiers(e), mouse_lparam(p.x(), p.y()));
    if (e->button() == Qt::RightButton) deliver(window, WM_RBUTTONDBLCLK, mouse_modifiers(e), mouse_lparam(p.x(), p.y()));
}

void Canvas::wheelEvent(QWheelEvent* e) { wheel_scroll(window, e); }

void Canvas::focusInEvent(QFocusEvent* e) {
    QWidget::focusInEvent(e);
    if (alive(window)) deliver(window, WM_SETFOCUS, 0, 0);
}

// ---- Paint message.
DeviceContext* begin_paint(Window* w, PaintInfo* info) {
    if (!alive(w) || !w->canvas) {
        if (info) *info = {{0, 0, 0, 0}, false};
        return nullptr;
    }
    Canvas* c = w->canvas;
    c->ensure_backing();
    // Called with nothing invalid, the paint covers the whole canvas.
    const QRegion region = c->invalid.isEmpty() ? QRegion(c->rect()) : c->invalid;
    const QRect bounds = region.boundingRect();
    // QRect's right() and bottom() name the last pixel inside, while the program's rectangle ends
    // one past it: a width of 10 from 0 has right() 9 and is reported as 10.
    if (info) *info = {{bounds.left(), bounds.top(), bounds.right() + 1, bounds.bottom() + 1}, c->erase};
    if (c->erase) {
        QPainter p(&c->backing);
        p.setClipRegion(region);
        p.fillRect(c->rect(), qcolor(c->background));
    }
    DeviceContext* dc = dc_on_image(&c->backing, w, &region);
    c->invalid = QRegion();
    c->erase = false;
    return dc;
}

void end_paint(Window* w, DeviceContext* dc) {
    // The context goes before the update and even when the window has died during the paint.
    dc_free(dc);
    if (alive(w) && w->canvas) w->canvas->update();
}

void invalidate_rect(Window* w, const Rect* rect, bool erase) {
    if (!alive(w) || !w->canvas) return;
    // Right and bottom are exclusive: {10, 20, 110, 70} is an area of 100 by 50. A null rectangle
    // means the whole canvas.
    const QRect area = rect ? QRect(rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top)
                            : w->canvas->rect();
    w->canvas->invalidate(area, erase);
}

DeviceContext* get_dc(Window* w) {
    if (!alive(w) || !w->canvas) return nullptr;
    w->canvas->ensure_backing();
    // No clip region is given and the invalid region is left as it is; release_dc() brings the
    // drawing to the screen.
    return dc_on_image(&w->canvas->backing, w, nullptr);
}

void release_dc(Window* w, DeviceContext* dc) {
    dc_free(dc);
    if (alive(w) && w->canvas) w->canvas->update();
}
