// A routine that belongs to an object resumes only while the object lives.
#include "background_task.h"
#include "guarded.h"

#include "log_capture.h"
#include "run_task.h"

#include <QCoro/QCoroTimer>
#include <QLoggingCategory>
#include <QScopeGuard>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>

namespace {

using namespace std::chrono_literals;

Q_LOGGING_CATEGORY(lcTest, "scriva.test")

QCoro::Task<int> answerAfter(std::chrono::milliseconds wait, int value) {
    co_await QCoro::sleepFor(wait);
    co_return value;
}

QCoro::Task<int> failAfter(std::chrono::milliseconds wait) {
    co_await QCoro::sleepFor(wait);
    throw std::runtime_error("the work failed");
}

// Passes work on and notes when it has ended, however it ended.
QCoro::Task<int> notingTheEnd(QCoro::Task<int> work, std::shared_ptr<bool> ended) {
    const auto note = qScopeGuard([&ended] { *ended = true; });
    co_return co_await std::move(work);
}

// Stands for an object with a routine of its own: it notes what the routine
// reached after its wait.
class Owner : public QObject {
public:
    explicit Owner(std::shared_ptr<int> seen) : m_seen(std::move(seen)) {}
    QCoro::Task<> waitAndNote(QCoro::Task<int> work) {
        const int value = co_await scriva::guarded(this, std::move(work));
        *m_seen = value;
    }

private:
    std::shared_ptr<int> m_seen;
};

TEST(Guarded, ResumesWhileTheOwnerLivesAndPassesResultsAndFailuresOn) {
    auto seen = std::make_shared<int>(0);
    Owner owner(seen);
    scriva::test::run(owner.waitAndNote(answerAfter(10ms, 7)));
    EXPECT_EQ(*seen, 7);
    EXPECT_THROW(scriva::test::run(owner.waitAndNote(failAfter(10ms))), std::runtime_error);
    EXPECT_EQ(*seen, 7);
}

TEST(Guarded, AnOwnerGoneMeanwhileEndsTheRoutineQuietly) {
    // A failure that comes after the owner went ends the routine the same
    // way: it reaches the log no more than an answer would.
    const struct {
        const char* name;
        std::function<QCoro::Task<int>()> work;
    } cases[] = {
        {"answer", [] { return answerAfter(50ms, 7); }},
        {"failure", [] { return failAfter(50ms); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto seen = std::make_shared<int>(0);
        auto ended = std::make_shared<bool>(false);
        auto owner = std::make_unique<Owner>(seen);
        scriva::test::LogCapture log;
        scriva::startInBackground(lcTest(), "Waiting", owner->waitAndNote(notingTheEnd(c.work(), ended)));
        owner.reset();
        ASSERT_TRUE(scriva::test::spinUntil([&] { return *ended; }));
        EXPECT_EQ(*seen, 0) << "the routine went on after its owner was destroyed";
        EXPECT_TRUE(log.lines().isEmpty()) << log.lines().join('\n').toStdString();
    }
}

}  // namespace
