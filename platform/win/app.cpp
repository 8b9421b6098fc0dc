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
#include "shelflog_version.h"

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
        if (key_hook_takes(receiver, event) || unclaimed_mnemonic(receiver, event)) return true;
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
    // The name is the windows' class and the desktop file name their desktop entry: both tie the
    // program's windows to its launcher in a dock (StartupWMClass and the entry's file name).
    QApplication::setApplicationName(QStringLiteral(SHELFLOG_NAME));
    QGuiApplication::setDesktopFileName(QStringLiteral(SHELFLOG_APP_ID));
    QApplication::setFont(system_font());
    return app != nullptr;
}

namespace {

// The answer of previous_instance once it has been asked, and the lock this copy holds (-1: none).
struct InstanceLock {
    bool asked = false;
    bool earlier_copy = false;
    int fd = -1;
};
InstanceLock& instance_lock() {
    static InstanceLock lock;
    return lock;
}

// Takes the lock on `path`: true when this copy holds it (the descriptor in *fd, -1 when there is
// nowhere to keep a lock), false when another copy does.
bool lock_file(const char* path, int* fd) {
    *fd = ::open(path, O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (*fd < 0) return true;   // nowhere to keep the lock: behave as the only copy
    if (::flock(*fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(*fd);
        *fd = -1;
        return false;
    }
    return true;
}

}  // namespace

bool take_instance_lock(const char* path) {
    int fd = -1;
    return lock_file(path, &fd);   // fd stays open: the lock lasts as long as the process
}

bool previous_instance() {
    InstanceLock& lock = instance_lock();
    if (!lock.asked) {
        const char* runtime = std::getenv("XDG_RUNTIME_DIR");
        const std::string dir = runtime && *runtime ? runtime : QDir::tempPath().toStdString();
        const std::string path = dir + "/shelflog.lock";
        lock.earlier_copy = !lock_file(path.c_str(), &lock.fd);
        lock.asked = true;
    }
    return lock.earlier_copy;
}

void forget_instance_lock() {
    InstanceLock& lock = instance_lock();
    if (lock.fd >= 0) ::close(lock.fd);
    lock = InstanceLock{};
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
