#pragma once

#include <QCoreApplication>
#include <QCoro/QCoroTask>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <type_traits>

namespace scriva::test {

// Thrown by run() when a task is still not finished at its limit.
class TaskStuck : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

namespace detail {
// Outlives run() when a stuck task finishes after all: the task writes here.
template <typename Stored>
struct Outcome {
    QEventLoop loop;
    bool done = false;
    std::exception_ptr error;
    Stored result;
};

template <typename T, typename Stored>
QCoro::Task<> settle(QCoro::Task<T> task, std::shared_ptr<Outcome<Stored>> outcome) {
    try {
        if constexpr (std::is_void_v<T>) {
            co_await std::move(task);
        } else {
            outcome->result.emplace(co_await std::move(task));
        }
    } catch (...) {
        outcome->error = std::current_exception();
    }
    outcome->done = true;
    outcome->loop.quit();
}
}  // namespace detail

// Runs a coroutine to its end in a nested event loop and returns its value,
// or rethrows what it threw (QCoro::waitFor would wait forever on a throw).
// A task still running after limit throws TaskStuck, so that a stuck test
// fails in seconds instead of at the test runner's time-out.
template <typename T>
T run(QCoro::Task<T>&& task, std::chrono::milliseconds limit = std::chrono::seconds(30)) {
    using Stored = std::conditional_t<std::is_void_v<T>, std::optional<int>, std::optional<T>>;
    auto outcome = std::make_shared<detail::Outcome<Stored>>();
    auto runner = detail::settle(std::move(task), outcome);
    if (!outcome->done) {
        QTimer watchdog;
        watchdog.setSingleShot(true);
        QObject::connect(&watchdog, &QTimer::timeout, &outcome->loop, &QEventLoop::quit);
        watchdog.start(limit);
        outcome->loop.exec();
    }
    if (!outcome->done) {
        throw TaskStuck("task still running after " + std::to_string(limit.count()) + " ms");
    }
    if (outcome->error) std::rethrow_exception(outcome->error);
    if constexpr (!std::is_void_v<T>) return std::move(*outcome->result);
}

// Spins the event loop for the given time. Only for checks that something
// does NOT happen; wait for what should happen with spinUntil.
inline void spin(std::chrono::milliseconds duration) {
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < duration.count()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
    }
}

// Spins the event loop until condition() holds or the limit passes; returns condition().
inline bool spinUntil(const std::function<bool()>& condition,
                      std::chrono::milliseconds limit = std::chrono::seconds(10)) {
    QElapsedTimer timer;
    timer.start();
    while (!condition() && timer.elapsed() < limit.count()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
    }
    return condition();
}

}  // namespace scriva::test
