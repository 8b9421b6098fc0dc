// Sounds played without waiting, and the beep when there is no sound to play.
#include <QApplication>
#include <QFile>
#include <QSoundEffect>
#include <QUrl>

#include <string>

#include "platform/win/internal.h"
#include "platform/win/sound.h"

namespace {

struct SoundState {
    std::vector<std::string> started;
    int beeps = 0;
    bool muted = false;
    QSoundEffect* effect = nullptr;
};
SoundState& state() {
    static SoundState s;
    return s;
}

}  // namespace

void note_beep() { ++state().beeps; }
void note_sound(const char* name) { state().started.emplace_back(name ? name : ""); }
bool sound_muted() { return state().muted; }
void sound_set_muted(bool on) { state().muted = on; }
const std::vector<std::string>& sounds_started() { return state().started; }
int beep_count() { return state().beeps; }
void sounds_clear() {
    state().started.clear();
    state().beeps = 0;
}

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
    if (state().muted) return;
    SoundState& s = state();
    if (!s.effect) s.effect = new QSoundEffect(qApp);
    s.effect->stop();
    s.effect->setSource(path.startsWith(':') ? QUrl(QStringLiteral("qrc") + path) : QUrl::fromLocalFile(path));
    s.effect->play();
}

void stop_sound() {
    if (state().effect) state().effect->stop();
}
