// Sounds played without waiting, and the beep when there is no sound to play.
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QSoundEffect>
#include <QThread>
#include <QUrl>

#include <cstdlib>
#include <string>

#include "platform/win/internal.h"
#include "platform/win/sound.h"

namespace {

struct SoundState {
    QSoundEffect* effect = nullptr;
};
SoundState& state() {
    static SoundState s;
    return s;
}

constexpr int SOUND_LOAD_WAIT_MS = 10000;   // the longest the end of the process waits for a load

// Lets the last sound finish loading, for at most `timeout_ms`: true when none is loading.
bool wait_until_loaded(int timeout_ms) {
    SoundState& s = state();
    if (!s.effect || !qApp) return true;
    QElapsedTimer waited;
    waited.start();
    while (s.effect->status() == QSoundEffect::Loading) {
        if (waited.elapsed() >= timeout_ms) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(1);
    }
    return true;
}

// Qt's cache of sound samples is a global whose destructor waits for its loader thread while it
// holds the cache's lock; a loader still reading a sample then waits for that lock, and the process
// never ends. Before that destructor runs, a sound still loading is let finish. The effect is left
// alone, as the application is: the audio backend may be gone by then.
void finish_sound_at_exit() { wait_until_loaded(SOUND_LOAD_WAIT_MS); }

}  // namespace

void play_sound_async(const char* name) {
    note_sound(name);
    if (!name || !*name) return;
    const std::string n = name;
    const QString path = n.find('/') != std::string::npos ? QString::fromLocal8Bit(name)
                                                          : resource_file("sounds", QString::fromLatin1(name));
    if (!QFile::exists(path) || !qApp) {
        message_beep(0);
        return;
    }
    if (sound_muted()) return;
    SoundState& s = state();
    if (!s.effect) s.effect = new QSoundEffect(qApp);
    s.effect->stop();
    s.effect->setSource(path.startsWith(':') ? QUrl(QStringLiteral("qrc") + path) : QUrl::fromLocalFile(path));
    s.effect->play();
    // Registered after the sample cache came into being, so that it runs before the cache goes.
    static const bool released_at_exit = std::atexit(finish_sound_at_exit) == 0;
    (void)released_at_exit;
}

bool wait_sound_loaded(int timeout_ms) { return wait_until_loaded(timeout_ms); }

void stop_sound() {
    if (state().effect) state().effect->stop();
}
