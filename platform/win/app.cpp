// The process: the toolkit's start, the display test, the previous instance and the cursor.
#include <QApplication>
#include <QCursor>
#include <QDir>
#include <QStandardPaths>

#include <cstdlib>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "platform/win/app.h"
#include "platform/win/internal.h"

#ifdef SHELFLOG_HAVE_RESOURCES
static void init_embedded_resources() { Q_INIT_RESOURCE(resources); }
#else
static void init_embedded_resources() {}
#endif

bool display_available() {
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    if (platform && *platform) return true;
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    return (x11 && *x11) || (wayland && *wayland);
}

namespace {

// The application object: every event passes its notify once, before it is delivered and passed
// on to parent widgets, which is where the message loop's key order is kept.
class ShelfApplication : public QApplication {
public:
    ShelfApplication(int& argc, char** argv) : QApplication(argc, argv) {}
    bool notify(QObject* receiver, QEvent* event) override {
        if (key_hook_takes(receiver, event)) return true;
        if (event->type() != QEvent::Hide || event->spontaneous() || !receiver->isWidgetType()) {
            return QApplication::notify(receiver, event);
        }
        // A window that goes away uncovers what lay beneath it, which is then painted anew.
        auto* hidden = static_cast<QWidget*>(receiver);
        const QRect area = uncovered_area(hidden);
        const bool handled = QApplication::notify(receiver, event);
        if (!area.isEmpty()) uncover(hidden, area);
        return handled;
    }
};

}  // namespace

bool app_start(int& argc, char** argv) {
    if (qApp) return true;
    static QApplication* app = nullptr;
    app = new ShelfApplication(argc, argv);   // lives until the process ends
    init_embedded_resources();
    QApplication::setApplicationName(QStringLiteral("SHELFLog"));
    QApplication::setFont(system_font());
    return app != nullptr;
}

bool take_instance_lock(const char* path) {
    const int fd = ::open(path, O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) return true;   // nowhere to keep the lock: behave as the only copy
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return false;
    }
    return true;   // fd stays open: the lock lasts as long as the process
}

bool previous_instance() {
    static const bool answer = [] {
        const char* runtime = std::getenv("XDG_RUNTIME_DIR");
        const std::string dir = runtime && *runtime ? runtime : QDir::tempPath().toStdString();
        const std::string path = dir + "/shelflog.lock";
        return !take_instance_lock(path.c_str());
    }();
    return answer;
}

namespace {
Cursor& cursor_state() {
    static Cursor c = CURSOR_ARROW;
    return c;
}
}  // namespace

Cursor set_cursor(Cursor cursor) {
    const Cursor before = cursor_state();
    if (cursor == before) return before;
    cursor_state() = cursor;
    if (qApp) {
        if (cursor == CURSOR_WAIT) QApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
        else QApplication::restoreOverrideCursor();
    }
    return before;
}

Cursor current_cursor() { return cursor_state(); }
