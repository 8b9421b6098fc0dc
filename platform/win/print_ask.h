// Inside the platform layer: questions to the print system asked off the window's thread.
//
// The print system may stop answering (its server stopped or hung): a question to it must never
// hold up the window. Each question runs on a thread of its own; the caller waits for it at most
// `bound_ms`, the window meanwhile painting (user input waits), and is told when no answer came.
// An unanswered question's thread is left to end by itself; its answer is then dropped.
#pragma once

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
// fills its list of queues when the answer comes): poll() is the answer once it has come.
template <typename T>
class PrintQuestion {
public:
    explicit PrintQuestion(std::function<T()> question) : slot(std::make_shared<Slot>()) {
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

private:
    struct Slot {
        std::mutex lock;
        std::optional<T> value;
    };
    std::shared_ptr<Slot> slot;
};
