// The connectivity plug-in against the machine's real network state, and
// inside an empty network namespace (unshare -n), where only a loopback
// interface exists: that must read as "no connection".
#include "network_connectivity.h"

#include "run_task.h"

#include <QCoreApplication>
#include <QProcess>

#include <gtest/gtest.h>

namespace scriva {
namespace {

// Set only for the child process, where it tells the test that it is already inside the empty
// namespace.
const char* kInsideEmptyNamespace = "SCRIVA_TEST_EMPTY_NETNS";

// Tries the real command on "true". A missing program, a refusal and a hang of over five seconds
// all give false, so the test is skipped instead of failing.
bool canUnshareNetwork() {
    QProcess probe;
    probe.start(QStringLiteral("unshare"), {QStringLiteral("-n"), QStringLiteral("true")});
    return probe.waitForFinished(5000) && probe.exitStatus() == QProcess::NormalExit && probe.exitCode() == 0;
}

// The test plays two parts. The ordinary run starts this binary again under unshare, and that
// child takes the first branch and does the actual checks.
TEST(ConnectivityTest, ReportsNoConnectionInAnEmptyNetworkNamespace) {
    if (qEnvironmentVariableIsSet(kInsideEmptyNamespace)) {
        NetworkConnectivity connectivity;
        const QList<ConnectivityKind> kinds = test::run(connectivity.checkConnectivity());
        EXPECT_EQ(kinds, QList<ConnectivityKind>{ConnectivityKind::None});
        EXPECT_FALSE(hasNetwork(kinds));
        EXPECT_EQ(connectivityFromInterfaces(QNetworkInterface::allInterfaces()),
                  QList<ConnectivityKind>{ConnectivityKind::None});
        return;
    }
    if (!canUnshareNetwork()) GTEST_SKIP() << "unshare -n is not permitted here";
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(kInsideEmptyNamespace), QStringLiteral("1"));
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    // The filter repeats this test's suite and name. After a rename it would match nothing, and a
    // run of no tests can still exit with 0, so the two must be changed together.
    child.start(QStringLiteral("unshare"),
                {QStringLiteral("-n"), QCoreApplication::applicationFilePath(),
                 QStringLiteral("--gtest_filter=ConnectivityTest.ReportsNoConnectionInAnEmptyNetworkNamespace")});
    ASSERT_TRUE(child.waitForFinished(30000));
    // A failed check in the child reaches this process only as a non-zero exit code; its merged
    // output is shown to say which one it was.
    EXPECT_EQ(child.exitCode(), 0) << child.readAll().toStdString();
}

TEST(ConnectivityTest, AgreesWithTheInterfacesOnThisMachine) {
    const QList<ConnectivityKind> interfaces = connectivityFromInterfaces(QNetworkInterface::allInterfaces());
    if (!hasNetwork(interfaces)) GTEST_SKIP() << "this machine has no network interface in use";
    NetworkConnectivity connectivity;
    // Only agreement that there is a network is required. The two lists are not compared, so they
    // may differ in the kinds they name.
    const QList<ConnectivityKind> kinds = test::run(connectivity.checkConnectivity());
    EXPECT_TRUE(hasNetwork(kinds));
    EXPECT_FALSE(kinds.isEmpty());
}

}  // namespace
}  // namespace scriva
