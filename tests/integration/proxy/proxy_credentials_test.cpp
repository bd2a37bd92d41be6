// The session's requests through a real forward proxy (tinyproxy) that asks
// for a user name and password: the user is asked once however many
// requests meet the proxy, the answer reaches the proxy and later requests
// get through; a refused login is asked for again; a declined question is
// not asked again; logins in the credential store (a fake here) are used
// without asking, and the store follows the user's "remember" choice.
//
// tinyproxy 1.11 turns a wrong login down with 401, where proxies such as
// Squid answer 407 again; Qt reads a 401 as the server's own question. The
// refusals therefore meet a scripted proxy that answers as those do.
#include "fake_store.h"
#include "log_capture.h"
#include "proxy_credentials.h"
#include "run_task.h"
#include "scripted_http_server.h"
#include "session_database.h"
#include "session_link.h"
#include "tinyproxy.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QNetworkProxy>
#include <QSignalSpy>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <vector>

using namespace scriva;
using namespace scriva::test;

namespace {

constexpr char kUser[] = "desk-user";
constexpr char kPassword[] = "s3cret-pass";

const QString kMobile = QStringLiteral("9876512340");

class ProxyCredentialsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(proxy.running()) << "tinyproxy did not start:\n" << proxy.output().toStdString();
        ASSERT_FALSE(SessionDatabase::url().isEmpty());
        SessionDatabase().put(kMobile, {{"dicto_status", "online"}});
        // Qt sends nothing for loopback through the system's proxy; a
        // proxy set on the manager itself it uses for every address.
        network.setProxy(QNetworkProxy(QNetworkProxy::HttpProxy, QStringLiteral("127.0.0.1"), proxy.port()));
        proxyPort = proxy.port();
    }
    void TearDown() override {
        // A store operation still waiting when a test ends would never be
        // resumed, and its coroutine would be reported as a leak.
        EXPECT_TRUE(spinUntil([&] { return store->busy == 0; }));
        SessionDatabase().put(kMobile, nullptr);
        // Qt's own lines included: it names the proxy user when it replaces
        // a cached login.
        for (const QString& line : log.lines()) {
            EXPECT_FALSE(line.contains(QLatin1String(kUser)) || line.contains(QLatin1String(kPassword)))
                << line.toStdString();
        }
    }

    // Requests go to a scripted proxy that asks for kUser and kPassword with
    // 407 until it gets them, and then answers for the database.
    void useStrictProxy() {
        strict = std::make_unique<ScriptedHttpServer>([](const RecordedRequest& request) {
            if (request.header("Proxy-Authorization") == expectedAuthorization()) {
                return ScriptedReply::json(R"({"dicto_status":"online"})");
            }
            ScriptedReply reply = ScriptedReply::withType("text/html", "<html>Proxy login required</html>");
            reply.status = 407;
            reply.headers = {{"Proxy-Authenticate", "Basic realm=\"corporate\""}};
            return reply;
        });
        const QUrl address(strict->baseUrl());
        network.setProxy(QNetworkProxy(QNetworkProxy::HttpProxy, address.host(), quint16(address.port())));
        proxyPort = quint16(address.port());
    }
    static QByteArray expectedAuthorization() {
        return "Basic " + (QByteArray(kUser) + ':' + kPassword).toBase64();
    }

    // Starts the credentials' watch; the store begins with what the state holds.
    ProxyCredentials& watch() {
        credentials = std::make_unique<ProxyCredentials>(&network, std::make_unique<FakeStore>(store));
        asked = std::make_unique<QSignalSpy>(credentials.get(), &ProxyCredentials::credentialsWanted);
        return *credentials;
    }
    QString entry() const {
        return ProxyCredentials::storeEntry(QStringLiteral("127.0.0.1:%1").arg(proxyPort));
    }

    LoginLookup lookUp() { return run(link.lookupLogin(kMobile)); }
    // Several lookups at the same time, each on a connection of its own.
    std::vector<LoginLookup> lookUpTogether(int count) {
        std::vector<QCoro::Task<LoginLookup>> tasks;
        for (int i = 0; i < count; ++i) tasks.push_back(link.lookupLogin(kMobile));
        std::vector<LoginLookup> results;
        for (auto& task : tasks) results.push_back(run(std::move(task)));
        return results;
    }
    bool waitForQuestion(int count) {
        return spinUntil([&] { return asked->count() >= count; });
    }

    Tinyproxy proxy{kUser, kPassword};
    std::unique_ptr<ScriptedHttpServer> strict;
    quint16 proxyPort = 0;
    QNetworkAccessManager network;
    SessionLink link{&network, SessionDatabase::url(), std::chrono::seconds(20)};
    std::shared_ptr<FakeStore::State> store = std::make_shared<FakeStore::State>();
    LogCapture log;  // before the credentials, as the log file is
    std::unique_ptr<ProxyCredentials> credentials;
    std::unique_ptr<QSignalSpy> asked;
};

TEST_F(ProxyCredentialsTest, AsksOnceWhileRequestsFailThenEveryLaterRequestCarriesTheAnswer) {
    ProxyCredentials& creds = watch();
    for (const LoginLookup result : lookUpTogether(3)) EXPECT_NE(result, LoginLookup::Registered);
    ASSERT_TRUE(waitForQuestion(1));
    EXPECT_NE(lookUp(), LoginLookup::Registered);  // still unanswered: fails again, no second question
    spin(std::chrono::milliseconds(200));
    EXPECT_EQ(asked->count(), 1);
    EXPECT_EQ(creds.proxyAddress(), QStringLiteral("127.0.0.1:%1").arg(proxyPort));
    EXPECT_FALSE(creds.refused());
    EXPECT_TRUE(creds.userName().isEmpty());
    EXPECT_EQ(store->reads, 1);

    creds.provide(kUser, kPassword, false);
    EXPECT_FALSE(creds.asking());
    for (const LoginLookup result : lookUpTogether(3)) EXPECT_EQ(result, LoginLookup::Registered);
    EXPECT_EQ(lookUp(), LoginLookup::Registered);
    EXPECT_EQ(asked->count(), 1);
    EXPECT_TRUE(store->entries.empty()) << "kept without being asked to";
}

TEST_F(ProxyCredentialsTest, RefusedLoginIsAskedForAgainWithTheUserNameKept) {
    useStrictProxy();
    ProxyCredentials& creds = watch();
    EXPECT_NE(lookUp(), LoginLookup::Registered);
    ASSERT_TRUE(waitForQuestion(1));
    creds.provide(kUser, QStringLiteral("wrong"), false);

    EXPECT_NE(lookUp(), LoginLookup::Registered);
    ASSERT_TRUE(waitForQuestion(2));
    EXPECT_TRUE(creds.refused());
    EXPECT_EQ(creds.userName(), QString::fromLatin1(kUser));

    creds.provide(kUser, kPassword, false);
    EXPECT_EQ(lookUp(), LoginLookup::Registered);
    EXPECT_EQ(lookUp(), LoginLookup::Registered);
    EXPECT_EQ(asked->count(), 2);
    EXPECT_EQ(strict->requests().back().header("Proxy-Authorization"), expectedAuthorization());
}

TEST_F(ProxyCredentialsTest, DeclinedQuestionLeavesRequestsFailingWithoutAskingAgain) {
    ProxyCredentials& creds = watch();
    EXPECT_NE(lookUp(), LoginLookup::Registered);
    ASSERT_TRUE(waitForQuestion(1));
    creds.decline();
    EXPECT_FALSE(creds.asking());
    for (const LoginLookup result : lookUpTogether(2)) EXPECT_NE(result, LoginLookup::Registered);
    spin(std::chrono::milliseconds(200));
    EXPECT_EQ(asked->count(), 1);
}

// The database is reached over https, through a tunnel (CONNECT) that the
// proxy opens only with the login: Qt meets that 407 on another path than
// a plain request's. The far end is openssl's test server.
TEST_F(ProxyCredentialsTest, TunnelledRequestsCarryTheAnswerToo) {
    QTemporaryDir dir;
    const QString key = dir.filePath(QStringLiteral("key.pem"));
    const QString cert = dir.filePath(QStringLiteral("cert.pem"));
    QProcess make;
    make.start(QStringLiteral("openssl"), {"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1",
                                           "-nodes", "-keyout", key, "-out", cert, "-days", "2", "-subj", "/CN=localhost"});
    ASSERT_TRUE(make.waitForFinished(30000) && make.exitCode() == 0) << make.readAllStandardError().toStdString();
    QTcpServer probe;
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
    const quint16 port = probe.serverPort();
    probe.close();
    QProcess server;
    server.setProcessChannelMode(QProcess::MergedChannels);
    server.start(QStringLiteral("openssl"), {"s_server", "-accept", QStringLiteral("127.0.0.1:%1").arg(port), "-cert",
                                             cert, "-key", key, "-www", "-quiet"});
    ASSERT_TRUE(server.waitForStarted());
    ASSERT_TRUE(spinUntil([&] {
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, port);
        return socket.waitForConnected(200);
    }));

    // The status of a GET through the tunnel, 0 when the tunnel was not
    // opened. The server's page has no length: its head is enough.
    const auto get = [&] {
        std::unique_ptr<QNetworkReply> reply(
            network.get(QNetworkRequest(QUrl(QStringLiteral("https://127.0.0.1:%1/").arg(port)))));
        QObject::connect(reply.get(), &QNetworkReply::sslErrors, reply.get(),
                         [r = reply.get()] { r->ignoreSslErrors(); });  // its own certificate
        const auto status = [&] { return reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(); };
        spinUntil([&] { return reply->isFinished() || status() != 0; }, std::chrono::seconds(30));
        return status();
    };
    ProxyCredentials& creds = watch();
    EXPECT_EQ(get(), 0);
    ASSERT_TRUE(waitForQuestion(1));
    creds.provide(kUser, kPassword, false);
    EXPECT_EQ(get(), 200);
    EXPECT_EQ(get(), 200);
    EXPECT_EQ(asked->count(), 1);
    server.terminate();
    server.waitForFinished();
}

// What is in the store at start, how it answers, and what the user does
// when asked: whether the user is asked, and what the store holds after.
struct StoreCase {
    const char* name;
    std::optional<ProxyLogin> stored;
    bool atOnce;
    QString problem;
    bool asked;                  // the user is asked (and answers with the right login)
    bool remember;               // the answer's box
    bool firstRequestsGoThrough;
    std::optional<ProxyLogin> storedAfter;
};

void PrintTo(const StoreCase& c, std::ostream* out) { *out << c.name; }

class ProxyCredentialStoreTest : public ProxyCredentialsTest, public ::testing::WithParamInterface<StoreCase> {};

TEST_P(ProxyCredentialStoreTest, StoredLoginsAreUsedAndTheStoreFollowsTheUsersChoice) {
    const StoreCase& c = GetParam();
    if (c.stored && c.stored->password != QLatin1String(kPassword)) useStrictProxy();
    if (c.stored) store->entries[entry()] = *c.stored;
    store->atOnce = c.atOnce;
    store->problem = c.problem;
    ProxyCredentials& creds = watch();

    // The first requests, at the same time: one look in the store for all.
    // A store that answers later fails the request that asked it (others
    // may be served once it has answered); one that answers at once serves
    // them all.
    const std::vector<LoginLookup> first = lookUpTogether(3);
    const auto through = std::count(first.begin(), first.end(), LoginLookup::Registered);
    if (c.firstRequestsGoThrough) {
        EXPECT_EQ(through, 3);
    } else {
        EXPECT_LT(through, 3);
    }
    EXPECT_EQ(store->reads, 1);
    ASSERT_TRUE(spinUntil([&] { return store->readsAnswered == 1; }));
    if (c.asked) {
        // With nothing usable stored, the question follows the store's
        // answer; a stored login that came too late for the first requests
        // meets its refusal at the next one.
        if (c.stored && !c.atOnce) {
            EXPECT_NE(lookUp(), LoginLookup::Registered);
        }
        ASSERT_TRUE(waitForQuestion(1));
        EXPECT_EQ(creds.refused(), c.stored.has_value());
        EXPECT_EQ(creds.remembered(), c.stored.has_value()) << "the box starts as the user left it";
        creds.provide(kUser, kPassword, c.remember);
    }
    EXPECT_EQ(lookUp(), LoginLookup::Registered);
    EXPECT_EQ(lookUp(), LoginLookup::Registered);
    EXPECT_EQ(asked->count(), c.asked ? 1 : 0);
    // The store's last write or removal ends a turn of the event loop later.
    const auto holdsWhatItShould = [&] {
        const auto found = store->entries.find(entry());
        if (!c.storedAfter) return found == store->entries.end();
        return found != store->entries.end() && found->second.user == c.storedAfter->user &&
               found->second.password == c.storedAfter->password;
    };
    EXPECT_TRUE(spinUntil(holdsWhatItShould));
    const QStringList unavailable = log.lines().filter(QStringLiteral("credential store is unavailable"));
    EXPECT_EQ(unavailable.size(), c.problem.isEmpty() ? 0 : 1) << "said once, calmly";
}

const ProxyLogin kRight{QString::fromLatin1(kUser), QString::fromLatin1(kPassword)};
const ProxyLogin kWrong{QString::fromLatin1(kUser), QStringLiteral("old-pass")};

INSTANTIATE_TEST_SUITE_P(
    Cases, ProxyCredentialStoreTest,
    ::testing::Values(
        StoreCase{"NothingStoredTheAnswerIsKept", std::nullopt, false, {}, true, true, false, kRight},
        StoreCase{"StoredLoginUsedWithoutAsking", kRight, false, {}, false, false, false, kRight},
        StoreCase{"StoreThatAnswersAtOnceServesTheFirstRequest", kRight, true, {}, false, false, true, kRight},
        StoreCase{"RefusedStoredLoginAskedForAndForgottenWhenUnticked", kWrong, false, {}, true, false, false,
                  std::nullopt},
        StoreCase{"RefusedStoredLoginReplacedWhenTicked", kWrong, true, {}, true, true, false, kRight},
        StoreCase{"NoStoreTheAnswerServesTheSession", std::nullopt, false,
                  QStringLiteral("no D-Bus session bus"), true, true, false, std::nullopt}),
    [](const ::testing::TestParamInfo<StoreCase>& param) { return std::string(param.param.name); });

}  // namespace
