#pragma once

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>

#include <optional>
#include <type_traits>
#include <utility>

namespace scriva {

// Thrown into a routine whose object was destroyed while it waited, so that
// it ends there without touching the object. Deliberately not a
// std::exception: a routine's own `catch (const std::exception&)` must not
// take it for a failure of the work. startInBackground ends it quietly.
struct ObjectGone {};

// The one way a coroutine that belongs to an object waits:
//
//     const StatusCheck check = co_await guarded(this, m_statusMonitor->check());
//
// resumes with the work's result (or failure) while `owner` lives, and ends
// the routine (ObjectGone) when it was destroyed meanwhile, however the work
// ended. A routine that must finish without its object (a last write, a
// save) is a free function that takes copies of what it needs, and is not
// guarded.
template <typename T>
QCoro::Task<T> guarded(const QObject* owner, QCoro::Task<T> work) {
    const QPointer<const QObject> alive(owner);
    // A failure of the work is the owner's concern only while it lives: a
    // routine's catch block must not run for an owner that is gone.
    const auto ensureAlive = [&alive] {
        if (!alive) throw ObjectGone{};
    };
    if constexpr (std::is_void_v<T>) {
        try {
            co_await std::move(work);
        } catch (...) {
            ensureAlive();
            throw;
        }
        ensureAlive();
    } else {
        std::optional<T> result;
        try {
            result.emplace(co_await std::move(work));
        } catch (...) {
            ensureAlive();
            throw;
        }
        ensureAlive();
        co_return std::move(*result);
    }
}

}  // namespace scriva
