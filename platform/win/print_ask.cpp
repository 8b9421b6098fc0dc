// The waiting side of questions to the print system: the window paints while it waits.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QThread>

#include <atomic>
#include <thread>

#include "platform/win/print_ask.h"

namespace print_ask_detail {

namespace {
std::atomic<int> unanswered_waits{0};
}  // namespace

void Waiter::start(std::function<void()> job) { std::thread(std::move(job)).detach(); }

int Waiter::unanswered() { return unanswered_waits.load(); }

bool Waiter::wait(const std::function<bool()>& done, int bound_ms) {
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() >= bound_ms) {
            ++unanswered_waits;
            return false;
        }
        // Paint and timers, not the user's keys and clicks: the step waiting is not to be overtaken.
        if (QCoreApplication::instance() != nullptr) QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 10);
        QThread::msleep(2);
    }
    return true;
}

}  // namespace print_ask_detail
