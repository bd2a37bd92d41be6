#include "bounded_wait.h"

#include "background_task.h"

#include <QCoro/QCoroTimer>
#include <QLoggingCategory>
#include <QTimer>

#include <memory>

namespace scriva {

namespace {

Q_LOGGING_CATEGORY(lcAsync, "scriva.async")

// Shared by the waiting caller and the task's watch, which may end in either order.
struct Race {
    QTimer wake;
    bool finished = false;
};

QCoro::Task<> watch(QCoro::Task<bool> task, std::shared_ptr<Race> race) {
    co_await std::move(task);
    race->finished = true;
    race->wake.start(0);
}

}  // namespace

QCoro::Task<bool> completesWithin(QCoro::Task<bool> task, std::chrono::milliseconds limit) {
    const auto race = std::make_shared<Race>();
    race->wake.setSingleShot(true);
    race->wake.start(limit);
    startInBackground(lcAsync(), "A bounded wait", watch(std::move(task), race));
    if (!race->finished) co_await qCoro(race->wake).waitForTimeout();
    co_return race->finished;
}

}  // namespace scriva
