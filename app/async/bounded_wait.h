#pragma once

#include <QCoro/QCoroTask>

#include <chrono>

namespace scriva {

// Whether task completes within limit. The task goes on either way; an
// exception that escapes it later is logged ("scriva.async").
QCoro::Task<bool> completesWithin(QCoro::Task<bool> task, std::chrono::milliseconds limit);

}  // namespace scriva
