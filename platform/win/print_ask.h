// Inside the platform layer: questions to the print system asked off the window's thread.
//
// The print system may stop answering (its server stopped or hung): a question to it must never
// hold up the window. Each question runs on a thread of its own; the caller waits for it at most
// `bound_ms`, the window meanwhile painting (user input waits), and is told when no answer came.
// An unanswered question's thread is left to end by itself; its answer is then dropped.
#pragma once

#include <algorithm>
#include <chrono>
#include <functional>
#include <mutex>
#include <memory>
#include <optional>

// How long the program waits for the print system at any one step.
constexpr int PRINT_SYSTEM_BOUND_MS = 4000;

namespace print_ask_detail {
struct Waiter {
    // Runs `wait` until `done` says the answer is in or the bound passes; true when it came.
    static bool wait(const std::function<bool()>& done, int bound_ms);
    static void start(std::function<void()> job);
    // How many waits have run out their bound without an answer, for the tests.
    static int unanswered();
};
}  // namespace print_ask_detail

// The answer of `question`, or nothing when the print system did not answer within `bound_ms`.
template <typename T>
std::optional<T> print_ask(std::function<T()> question, int bound_ms = PRINT_SYSTEM_BOUND_MS) {
    struct Slot {
        std::optional<T> value;
        bool done = false;
    };
    auto slot = std::make_shared<Slot>();
    auto lock = std::make_shared<std::mutex>();
    print_ask_detail::Waiter::start([slot, lock, question] {
        T value = question();
        std::lock_guard<std::mutex> hold(*lock);
        slot->value = std::move(value);
        slot->done = true;
    });
    const bool answered = print_ask_detail::Waiter::wait(
        [slot, lock] {
            std::lock_guard<std::mutex> hold(*lock);
            return slot->done;
        },
        bound_ms);
    if (!answered) return std::nullopt;
    std::lock_guard<std::mutex> hold(*lock);
    return slot->value;
}

// A question started now whose answer is collected later (the print dialog opens at once and
// fills its list of queues when the answer comes): poll() is the answer once it has come. Its bound
// counts from when it was asked, so that the steps that need its answer wait one bound between them.
template <typename T>
class PrintQuestion {
public:
    explicit PrintQuestion(std::function<T()> question)
        : slot(std::make_shared<Slot>()), asked(std::chrono::steady_clock::now()) {
        auto s = slot;
        print_ask_detail::Waiter::start([s, question] {
            T value = question();
            std::lock_guard<std::mutex> hold(s->lock);
            s->value = std::move(value);
        });
    }
    std::optional<T> poll() const {
        std::lock_guard<std::mutex> hold(slot->lock);
        return slot->value;
    }
    // The answer, waited for (the window painting) until `bound_ms` after the question was asked;
    // nothing when it has not come by then.
    std::optional<T> wait(int bound_ms = PRINT_SYSTEM_BOUND_MS) const {
        const auto passed = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - asked);
        const int left = std::max(0, bound_ms - static_cast<int>(passed.count()));
        print_ask_detail::Waiter::wait([this] { return poll().has_value(); }, left);
        return poll();
    }

private:
    struct Slot {
        std::mutex lock;
        std::optional<T> value;
    };
    std::shared_ptr<Slot> slot;
    std::chrono::steady_clock::time_point asked;
};
