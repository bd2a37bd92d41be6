// The fault proxy in front of the session database server, driven by a
// QNetworkAccessManager as the program's own requests are: each fault must
// do to the client and to the database what it claims to. Event streams go
// to a raw client that sees each byte and the end of its connection; for
// their faults they come from a scripted server, which writes them when the
// test says.
#include "fault_proxy.h"
#include "run_task.h"
#include "scripted_http_server.h"
#include "session_database.h"

#include <QElapsedTimer>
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
using test::ScriptedReply;
using test::spin;
using test::spinUntil;
using test::StreamFault;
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
        {Fault::SlowAnswer, 1, true, 200},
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

namespace {

// A client on a raw connection to the proxy: all it received, and whether
// the connection ended.
class RawClient {
public:
    explicit RawClient(const QString& baseUrl) {
        QObject::connect(&m_socket, &QTcpSocket::readyRead, [this] { received += m_socket.readAll(); });
        const auto ended = [this] {
            if (m_socket.isOpen()) received += m_socket.readAll();
            closed = true;
        };
        QObject::connect(&m_socket, &QTcpSocket::disconnected, ended);
        QObject::connect(&m_socket, &QTcpSocket::errorOccurred, ended);
        m_socket.connectToHost(QHostAddress::LocalHost, static_cast<quint16>(QUrl(baseUrl).port()));
    }

    void get(const QByteArray& path, bool stream) {
        m_socket.write("GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" +
                       (stream ? "Accept: text/event-stream\r\n" : "") + "\r\n");
    }

    QByteArray received;
    bool closed = false;

private:
    QTcpSocket m_socket;
};

QByteArray event(int n) {
    return "event: put\ndata: {\"path\":\"/\",\"data\":" + QByteArray::number(n) + "}\n\n";
}

// Streams of /stream/chunked... are chunked; other streams end with their
// connection. Every other path gets a small JSON answer.
class FaultProxyStreamTest : public ::testing::Test {
protected:
    FaultProxyStreamTest() {
        upstream.setScript([](const test::RecordedRequest& request) {
            if (!request.path.startsWith("/stream")) return ScriptedReply::json(R"({"plain":true})");
            return ScriptedReply::stream(request.path.startsWith("/stream/chunked"));
        });
    }

    test::ScriptedHttpServer upstream;
    FaultProxy proxy{QUrl(upstream.baseUrl())};
};

}  // namespace

TEST_F(FaultProxyStreamTest, AStreamReachesTheClientAsItComesAndEndsAsTheDatabaseEndsIt) {
    for (const bool chunked : {true, false}) {
        SCOPED_TRACE(chunked ? "chunked" : "ended by the close");
        proxy.resetCounts();
        RawClient client(proxy.baseUrl());
        client.get(chunked ? "/stream/chunked.json" : "/stream/close.json", true);
        ASSERT_TRUE(spinUntil([&] { return upstream.openStreams() == 1; }));

        // Each event reaches the client while the database's answer goes on.
        for (const int n : {1, 2}) {
            upstream.writeToStreams(event(n));
            ASSERT_TRUE(spinUntil([&] { return client.received.contains(event(n)); })) << n;
        }
        EXPECT_TRUE(client.received.startsWith("HTTP/1.1 200")) << client.received.constData();
        EXPECT_TRUE(client.received.contains("text/event-stream"));
        EXPECT_FALSE(client.closed);
        EXPECT_EQ(proxy.counts().streams, 1);
        EXPECT_EQ(proxy.counts().answered, 1);
        EXPECT_EQ(proxy.inFlight(), 0);  // the request is done; its answer goes on
        EXPECT_EQ(proxy.openStreams(), 1);

        upstream.endStreams();
        if (chunked) {
            // The last chunk ends the answer, not the connection: it takes
            // the next request.
            ASSERT_TRUE(spinUntil([&] { return client.received.endsWith("0\r\n\r\n"); }));
            client.get("/plain.json", false);
            EXPECT_TRUE(spinUntil([&] { return client.received.contains(R"({"plain":true})"); }));
            EXPECT_FALSE(client.closed);
        } else {
            EXPECT_TRUE(spinUntil([&] { return client.closed; }));
        }
        EXPECT_LT(client.received.indexOf(event(1)), client.received.indexOf(event(2)));
        EXPECT_EQ(proxy.openStreams(), 0);
        EXPECT_TRUE(spinUntil([&] { return upstream.openStreams() == 0; }));
    }
}

TEST_F(FaultProxyStreamTest, ACutOrASilenceBeginsAtItsOnset) {
    const struct {
        const char* name;
        StreamFault fault;
        int onsetEvents;
        std::chrono::milliseconds onsetAfter;
        bool firstEvent;  // of the two the database writes at once, the first reaches the client
    } cases[] = {
        {"cut after an event", StreamFault::Cut, 1, -1ms, true},
        {"cut after the head", StreamFault::Cut, 0, -1ms, false},
        {"cut after a time", StreamFault::Cut, -1, 200ms, false},
        {"silence after an event", StreamFault::Silence, 1, -1ms, true},
        {"silence after a time", StreamFault::Silence, -1, 200ms, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const bool cut = c.fault == StreamFault::Cut;
        proxy.resetCounts();
        upstream.clear();
        proxy.setStreamOnset(c.onsetEvents, c.onsetAfter);
        proxy.forceNext(c.fault, FaultProxy::request("GET", "/stream"));
        RawClient client(proxy.baseUrl());
        client.get("/stream/chunked.json", true);
        ASSERT_TRUE(spinUntil([&] { return client.received.contains("text/event-stream"); }));
        ASSERT_EQ(upstream.requests().size(), 1u);
        const auto begun = [&] { return proxy.counts().streamCuts + proxy.counts().streamSilences == 1; };
        if (c.onsetAfter >= 0ms) {
            ASSERT_TRUE(spinUntil(begun));
        }

        upstream.writeToStreams(event(1) + event(2));  // one chunk
        if (c.firstEvent) {
            EXPECT_TRUE(spinUntil([&] { return client.received.contains(event(1)); }));
        }
        if (cut) {
            EXPECT_TRUE(spinUntil([&] { return client.closed; }));
        }
        // What the database sends after the onset never reaches the client,
        // not even the end of its answer.
        upstream.writeToStreams(event(3));
        upstream.endStreams();
        const qint64 shown = proxy.counts().bytesToClients;
        spin(500ms);
        EXPECT_EQ(client.received.contains(event(1)), c.firstEvent);
        EXPECT_FALSE(client.received.contains(event(2)));
        EXPECT_FALSE(client.received.contains(event(3)));
        EXPECT_FALSE(client.received.contains("0\r\n\r\n"));
        EXPECT_EQ(proxy.counts().bytesToClients, shown);
        EXPECT_TRUE(begun());

        ASSERT_EQ(proxy.history().size(), 1u);
        EXPECT_TRUE(proxy.history()[0].stream);
        EXPECT_EQ(proxy.history()[0].streamFault, c.fault);
        if (cut) {
            EXPECT_EQ(proxy.counts().streamCuts, 1);
            EXPECT_EQ(proxy.openClientConnections(), 0);
            EXPECT_TRUE(spinUntil([&] { return upstream.openConnections() == 0; }));  // no listener left behind
        } else {
            // A silent stream: the connection stays open, to the end of the client's patience.
            EXPECT_EQ(proxy.counts().streamSilences, 1);
            EXPECT_FALSE(client.closed);
            EXPECT_EQ(proxy.openStreams(), 1);
        }
    }
}

TEST_F(FaultProxyStreamTest, ADelayedStreamHoldsEachChunk) {
    constexpr auto kDelay = 300ms;
    proxy.setStreamDelay(kDelay);
    proxy.forceNext(StreamFault::Delay);
    RawClient client(proxy.baseUrl());
    client.get("/stream/chunked.json", true);
    // The head is not held: the request has its answer.
    ASSERT_TRUE(spinUntil([&] { return client.received.contains("text/event-stream"); }));

    // Measured from the database's write: a held chunk can come late on a
    // busy machine, never early.
    const auto heldFor = [&](const QByteArray& write, const QByteArray& arrives) {
        QElapsedTimer held;
        held.start();
        if (write.isEmpty()) {
            upstream.endStreams();
        } else {
            upstream.writeToStreams(write);
        }
        EXPECT_TRUE(spinUntil([&] { return client.received.contains(arrives); })) << arrives.constData();
        return std::chrono::milliseconds(held.elapsed());
    };
    for (const int n : {1, 2, 3}) {
        EXPECT_GE(heldFor(event(n), event(n)), kDelay - 5ms) << n;
    }
    EXPECT_GE(heldFor({}, "0\r\n\r\n"), kDelay - 5ms);  // the end too, after what came before it

    EXPECT_LT(client.received.indexOf(event(1)), client.received.indexOf(event(2)));
    EXPECT_LT(client.received.indexOf(event(2)), client.received.indexOf(event(3)));
    EXPECT_TRUE(client.received.endsWith("0\r\n\r\n"));
    EXPECT_FALSE(client.closed);
    EXPECT_EQ(proxy.counts().streamDelays, 1);
    EXPECT_GE(proxy.counts().delayedChunks, 4);
    EXPECT_TRUE(spinUntil([&] { return proxy.openStreams() == 0; }));
}

TEST_F(FaultProxyStreamTest, ABufferedStreamPassesTheHeadAndHoldsTheEventsInBlocks) {
    proxy.setStreamBlock(200);
    proxy.forceNext(StreamFault::Buffer);
    RawClient client(proxy.baseUrl());
    client.get("/stream/chunked.json", true);
    ASSERT_TRUE(spinUntil([&] { return client.received.contains("text/event-stream"); }));

    // Events that fill less than a block stay in the proxy.
    int written = 0;
    upstream.writeToStreams(event(++written));
    spinUntil([] { return false; }, 300ms);
    EXPECT_FALSE(client.received.contains(event(1)));
    // The write that fills the block brings all of it at once.
    while (!client.received.contains(event(1))) {
        ASSERT_LT(written, 10) << "a block of 200 bytes holds no more than five of these events";
        upstream.writeToStreams(event(++written));
        spinUntil([&] { return client.received.contains(event(1)); }, 200ms);
    }
    EXPECT_GT(written, 1);
    EXPECT_TRUE(client.received.contains(event(written)));
    // The end of the answer brings what is held.
    upstream.writeToStreams(event(++written));
    upstream.endStreams();
    EXPECT_TRUE(spinUntil([&] { return client.received.endsWith("0\r\n\r\n"); }));
    EXPECT_TRUE(client.received.contains(event(written)));
    EXPECT_EQ(proxy.counts().streamBuffers, 1);
}

TEST_F(FaultProxyStreamTest, AStreamRequestTakesRequestFaultsAsAnyRequest) {
    const struct {
        Fault fault;
        bool forwarded;
        QByteArray answer;  // what the client gets; empty: nothing, its connection is reset
    } cases[] = {
        {Fault::ServerError, false, "HTTP/1.1 500"},
        {Fault::AnswerLost, true, {}},
        {Fault::Delay, true, "HTTP/1.1 200"},
    };
    proxy.setMinDelay(100ms);
    proxy.setMaxDelay(200ms);
    for (const auto& c : cases) {
        SCOPED_TRACE(test::faultName(c.fault));
        proxy.resetCounts();
        upstream.clear();
        proxy.forceNext(c.fault);
        RawClient client(proxy.baseUrl());
        client.get("/stream/chunked.json", true);
        if (c.answer.isEmpty()) {
            ASSERT_TRUE(spinUntil([&] { return client.closed; }));
            EXPECT_EQ(client.received, QByteArray());
        } else {
            ASSERT_TRUE(spinUntil([&] { return client.received.startsWith(c.answer); })) << client.received.constData();
        }
        EXPECT_EQ(upstream.requests().size(), c.forwarded ? 1u : 0u);
        EXPECT_EQ(proxy.counts().streams, c.fault == Fault::Delay ? 1 : 0);
        EXPECT_EQ(proxy.inFlight(), 0);
    }
}

TEST_F(FaultProxyTest, TheDatabaseStreamPassesThroughWriteByWrite) {
    const QString mobile = "9555002301";
    database.put(mobile, {{"dicto_status", "HomePage"}});
    proxy.setPassThrough();
    RawClient client(proxy.baseUrl());
    client.get(("/sessions/" + mobile + ".json").toUtf8(), true);
    ASSERT_TRUE(spinUntil([&] { return client.received.contains("HomePage"); }));  // the value, as it opens
    for (const char* text : {"hello", "world"}) {
        database.patch(mobile, {{"text", text}});
        EXPECT_TRUE(spinUntil([&] { return client.received.contains(text); })) << text;
    }
    EXPECT_FALSE(client.closed);
    EXPECT_EQ(proxy.counts().streams, 1);
    EXPECT_EQ(proxy.openStreams(), 1);
}
