#include "background_task.h"

#include <exception>

namespace scriva::detail {

QCoro::Task<> logEscapedException(const QLoggingCategory& category, const char* what, QCoro::Task<> work) {
    try {
        co_await std::move(work);
    } catch (const std::exception& error) {
        qCWarning(category).noquote() << what << "stopped:" << error.what();
    } catch (...) {
        qCWarning(category).noquote() << what << "stopped by an unknown exception";
    }
}

}  // namespace scriva::detail
