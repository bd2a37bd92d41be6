// One copy per user: the lock and the local socket between copies, across
// real processes (this test program starts itself again as the other copy).
#include "single_instance.h"

#include "run_task.h"

#include <QCoreApplication>
#include <QFile>
#include <QLockFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>

namespace scriva {
namespace {

// Set in the copy of this program that plays the first copy: the folder.
const char* kHolderFolder = "SCRIVA_TEST_INSTANCE_HOLDER";
const QString kName = QStringLiteral("scriva");

using Role = SingleInstance::Role;

Role claim(SingleInstance& instance, std::chrono::milliseconds timeout = std::chrono::seconds(5)) {
    return test::run(instance.claim(timeout));
}

// Runs in the child: claims, says so, and waits to be killed.
TEST(SingleInstanceHolder, Holder) {
    if (!qEnvironmentVariableIsSet(kHolderFolder)) GTEST_SKIP() << "only run as the other copy";
    SingleInstance instance(qEnvironmentVariable(kHolderFolder), kName);
    std::printf("role: %s\n", claim(instance) == Role::First ? "first" : "second");
    std::fflush(stdout);
    test::spin(std::chrono::seconds(60));
}

class SingleInstanceTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_folder.isValid()); }
    void TearDown() override {
        if (m_holder.state() != QProcess::NotRunning) {
            m_holder.kill();
            m_holder.waitForFinished(5000);
        }
    }

    // Starts this program again as a copy that claims; answers its role.
    std::string startHolder() {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QString::fromLatin1(kHolderFolder), m_folder.path());
        m_holder.setProcessEnvironment(environment);
        m_holder.start(QCoreApplication::applicationFilePath(),
                       {QStringLiteral("--gtest_filter=SingleInstanceHolder.Holder")});
        if (!m_holder.waitForStarted(5000)) return "not started";
        std::string role;
        test::spinUntil([&] {
            while (m_holder.canReadLine()) {
                const QByteArray line = m_holder.readLine().trimmed();
                if (line.startsWith("role: ")) role = line.mid(6).toStdString();
            }
            return !role.empty() || m_holder.state() == QProcess::NotRunning;
        });
        return role;
    }

    QTemporaryDir m_folder;
    QProcess m_holder;
};

TEST_F(SingleInstanceTest, ALaterCopyAsksTheRunningOneToComeForward) {
    SingleInstance first(m_folder.path(), kName);
    int activations = 0;
    QObject::connect(&first, &SingleInstance::activationRequested, [&] { ++activations; });
    ASSERT_EQ(claim(first), Role::First);

    SingleInstance second(m_folder.path(), kName);
    EXPECT_EQ(claim(second), Role::Second);
    EXPECT_EQ(activations, 1);

    // From another process, too.
    EXPECT_EQ(startHolder(), "second");
    EXPECT_EQ(activations, 2);
}

TEST_F(SingleInstanceTest, TheNextStartRunsOnceTheFirstHasEnded) {
    {
        SingleInstance first(m_folder.path(), kName);
        ASSERT_EQ(claim(first), Role::First);
    }
    SingleInstance next(m_folder.path(), kName);
    EXPECT_EQ(claim(next), Role::First);
    SingleInstance later(m_folder.path(), kName);
    EXPECT_EQ(claim(later), Role::Second);
}

TEST_F(SingleInstanceTest, AKilledCopyLeavesNothingThatBlocksTheNextStart) {
    ASSERT_EQ(startHolder(), "first");
    ::kill(static_cast<pid_t>(m_holder.processId()), SIGKILL);
    ASSERT_TRUE(m_holder.waitForFinished(5000));
    // What a crash leaves behind: the lock file with a dead process id, and the socket.
    ASSERT_TRUE(QFile::exists(m_folder.filePath(QStringLiteral("scriva.lock"))));
    ASSERT_TRUE(QFile::exists(m_folder.filePath(QStringLiteral("scriva.socket"))));

    SingleInstance next(m_folder.path(), kName);
    int activations = 0;
    QObject::connect(&next, &SingleInstance::activationRequested, [&] { ++activations; });
    EXPECT_EQ(claim(next), Role::First);
    SingleInstance later(m_folder.path(), kName);
    EXPECT_EQ(claim(later), Role::Second);
    EXPECT_EQ(activations, 1);
}

TEST_F(SingleInstanceTest, ALockLeftByADeadCopyWithThisProcessNumberDoesNotBlock) {
    // What a copy that died leaves when its process number comes back to us.
    const QString other = m_folder.filePath(QStringLiteral("other.lock"));
    {
        QLockFile left(other);
        ASSERT_TRUE(left.tryLock(0));
        ASSERT_TRUE(QFile::copy(other, m_folder.filePath(QStringLiteral("scriva.lock"))));
    }
    SingleInstance next(m_folder.path(), kName);
    EXPECT_EQ(claim(next, std::chrono::milliseconds(300)), Role::First);
    SingleInstance later(m_folder.path(), kName);
    EXPECT_EQ(claim(later, std::chrono::milliseconds(300)), Role::Second);
}

TEST_F(SingleInstanceTest, ACopyThatHoldsTheLockButNeverAnswersStillStopsTheSecond) {
    QLockFile hung(m_folder.filePath(QStringLiteral("scriva.lock")));
    ASSERT_TRUE(hung.tryLock(0));
    SingleInstance second(m_folder.path(), kName);
    EXPECT_EQ(claim(second, std::chrono::milliseconds(300)), Role::SecondUnanswered);
}

TEST_F(SingleInstanceTest, WithoutAUsableFolderTheProgramStillRuns) {
    QFile blocker(m_folder.filePath(QStringLiteral("not-a-folder")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    for (const QString& folder : {QString(), blocker.fileName() + QStringLiteral("/runtime")}) {
        SingleInstance instance(folder, kName);
        EXPECT_EQ(claim(instance), Role::First) << folder.toStdString();
    }
}

}  // namespace
}  // namespace scriva
