// The fault proxy in front of the session database server, driven by a
// QNetworkAccessManager as the program's own requests are: each fault must
// do to the client and to the database what it claims to.
#include "fault_proxy.h"
#include "run_task.h"
#include "session_database.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <set>

using namespace scriva;
using namespace std::chrono_literals;
using test::Fault;
using test::FaultProxy;
using test::spinUntil;
using Json = nlohmann::ordered_json;

namespace {

struct Outcome {
    bool finished = false;
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
    int status = 0;
    QByteArray body;
};

class FaultProxyTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(test::SessionDatabase::url().isEmpty()) << "no session database fixture";
    }

    // Sends a request through the proxy; the outcome fills in when it ends.
    std::shared_ptr<Outcome> send(const QByteArray& method, const QString& path, const QByteArray& body = {},
                                  std::chrono::milliseconds deadline = 10s) {
        QNetworkRequest request(QUrl(proxy.baseUrl() + path));
        request.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
        request.setTransferTimeout(static_cast<int>(deadline.count()));
        QNetworkReply* reply = network.sendCustomRequest(request, method, body);
        auto outcome = std::make_shared<Outcome>();
        QObject::connect(reply, &QNetworkReply::finished, reply, [reply, outcome] {
            outcome->finished = true;
            outcome->error = reply->error();
            outcome->status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
            if (reply->isOpen()) outcome->body = reply->readAll();
            reply->deleteLater();
        });
        return outcome;
    }

    test::SessionDatabase database;
    FaultProxy proxy{QUrl(test::SessionDatabase::url())};
    QNetworkAccessManager network;
};

}  // namespace

TEST_F(FaultProxyTest, EachForcedFaultReachesTheClientAndTheDatabaseAsItSays) {
    constexpr int kTwice = FaultProxy::kClientAttempts;  // the client's own second attempt meets it too
    const struct {
        Fault fault;
        int sends;     // times the PATCH reached the proxy
        bool applied;  // the database took the write
        int status;    // what the client got; 0: no answer, a network failure
    } cases[] = {
        {Fault::None, 1, true, 200},
        {Fault::Delay, 1, true, 200},
        {Fault::ServerError, 1, false, 500},
        {Fault::Reset, kTwice, false, 0},
        {Fault::AnswerLost, kTwice, true, 0},
        {Fault::Stall, 1, false, 0},
    };
    int record = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(test::faultName(c.fault));
        const QString mobile = QStringLiteral("95550021%1").arg(++record, 2, 10, QChar('0'));
        const QString address = "/sessions/" + mobile + ".json";
        database.put(mobile, {{"dicto_status", "HomePage"}});
        proxy.setPassThrough();  // drops what the last case left forced
        proxy.resetCounts();
        proxy.setMaxDelay(300ms);
        proxy.forceNext(c.fault, FaultProxy::request("PATCH"), kTwice);

        // A GET first, so that the PATCH goes over a kept-alive connection.
        ASSERT_TRUE(spinUntil([o = send("GET", address)] { return o->finished; }));
        const auto patch = send("PATCH", address, R"({"text":"hello"})", 1500ms);
        ASSERT_TRUE(spinUntil([&] { return patch->finished; }));

        EXPECT_EQ(patch->status, c.status) << patch->error;
        EXPECT_EQ(proxy.counts().seen - 1, c.sends);
        EXPECT_EQ(database.record(mobile).contains("text"), c.applied);
        // Nothing stays held: the stalled request ended with its client's
        // deadline, and every connection closes with the client's.
        network.clearConnectionCache();
        EXPECT_TRUE(spinUntil([&] { return proxy.inFlight() == 0 && proxy.openClientConnections() == 0; }))
            << proxy.inFlight() << " in flight, " << proxy.openClientConnections() << " open";
    }
}

TEST_F(FaultProxyTest, ARandomMixReachesTheDatabaseExactlyThroughTheForwardedRequests) {
    const QString mobile = "9555002201";
    database.put(mobile, {{"dicto_status", "HomePage"}});
    proxy.setSeed(7);
    proxy.setRates({.reset = 0.1, .answerLost = 0.1, .serverError = 0.1, .stall = 0.05, .delay = 0.2});
    proxy.setMaxDelay(200ms);
    proxy.resetCounts();

    // Six at a time, which the client spreads over its six parallel
    // connections: a request queued behind a stall would meet its deadline
    // before it reached the proxy.
    constexpr int kWrites = 60;
    std::vector<std::shared_ptr<Outcome>> outcomes;
    for (int i = 0; i < kWrites; ++i) {
        outcomes.push_back(send("PUT", QStringLiteral("/sessions/%1/k%2.json").arg(mobile).arg(i),
                                QByteArray::number(i), 1s));
        if (outcomes.size() % 6 == 0 || i == kWrites - 1) {
            ASSERT_TRUE(spinUntil([&] {
                return std::all_of(outcomes.begin(), outcomes.end(), [](const auto& o) { return o->finished; });
            }));
        }
    }

    std::set<std::string> forwarded;
    for (const auto& request : proxy.history()) {
        // /sessions/N/kI.json
        const QString key = QString::fromUtf8(request.path).section('/', 3).chopped(5);
        if (request.forwarded) forwarded.insert(key.toStdString());
    }
    std::set<std::string> stored;
    const Json record = database.record(mobile);
    for (auto it = record.begin(); it != record.end(); ++it) {
        if (it.key() != "dicto_status") stored.insert(it.key());
    }
    EXPECT_EQ(stored, forwarded);

    const auto& counts = proxy.counts();
    int succeeded = 0;
    for (int i = 0; i < kWrites; ++i) {
        if (outcomes[i]->status != 200) continue;
        ++succeeded;
        EXPECT_TRUE(stored.count("k" + std::to_string(i))) << i;
    }
    EXPECT_EQ(succeeded, counts.answered);
    EXPECT_GT(counts.resets + counts.answersLost + counts.serverErrors + counts.stalls, 0);
    EXPECT_GT(counts.maxInFlight, 1);

    network.clearConnectionCache();
    EXPECT_TRUE(spinUntil([&] { return proxy.inFlight() == 0 && proxy.openClientConnections() == 0; }));
    std::printf("proxy: %lld requests for %d writes: %lld forwarded, %lld answered, %lld reset, %lld answers lost, "
                "%lld errors, %lld stalled, %lld delayed, %lld abandoned; at most %d in flight\n",
                static_cast<long long>(counts.seen), kWrites, static_cast<long long>(counts.forwarded),
                static_cast<long long>(counts.answered), static_cast<long long>(counts.resets),
                static_cast<long long>(counts.answersLost), static_cast<long long>(counts.serverErrors),
                static_cast<long long>(counts.stalls), static_cast<long long>(counts.delays),
                static_cast<long long>(counts.abandoned), counts.maxInFlight);
}
