#include "background_task.h"

#include "guarded.h"

#include <exception>

namespace scriva::detail {

QCoro::Task<> logEscapedException(const QLoggingCategory& category, const char* what, QCoro::Task<> work) {
    try {
        co_await std::move(work);
    } catch (const ObjectGone&) {
        // Its object went while it waited: nothing left to do.
    } catch (const std::exception& error) {
        qCWarning(category).noquote() << what << "stopped:" << error.what();
    } catch (...) {
        qCWarning(category).noquote() << what << "stopped by an unknown exception";
    }
}

}  // namespace scriva::detail
