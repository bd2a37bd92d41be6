#pragma once

#include <QCoro/QCoroTask>
#include <QLoggingCategory>

#include <type_traits>
#include <utility>

namespace scriva {

namespace detail {
QCoro::Task<> logEscapedException(const QLoggingCategory& category, const char* what, QCoro::Task<> work);

template <typename T>
QCoro::Task<> withoutResult(QCoro::Task<T> work) {
    co_await std::move(work);
}
}  // namespace detail

// Lets work run on that nothing waits for: a timer's check, a button's
// action, a write whose outcome only the log cares about. The work has
// already run up to its first wait when this is called. An exception that
// escapes it is logged under category as "<what> stopped: <reason>", where a
// dropped task would lose it without a trace. what must outlive the work (a
// string literal).
template <typename T>
void startInBackground(const QLoggingCategory& category, const char* what, QCoro::Task<T> work) {
    if constexpr (std::is_void_v<T>) {
        detail::logEscapedException(category, what, std::move(work));
    } else {
        detail::logEscapedException(category, what, detail::withoutResult(std::move(work)));
    }
}

}  // namespace scriva
