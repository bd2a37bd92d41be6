// The home screen with the database's event stream as its doorbell, through a
// proxy that cuts, silences, holds back and buffers streams, and through nginx
// buffering the stream as corporate proxies do: texts come on the ring, and
// when the stream fails, by the safety read and the polls, each exactly once
// and in order.
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <iostream>

#include "fault_proxy.h"
#include "home_fixture.h"
#include "log_capture.h"
#include "qt_printers.h"
#include "session_database.h"

using namespace scriva;
using namespace scriva::test;

namespace {

// Quick clocks; the test database sends keep-alive every 500 ms.
HomeTimings streamTimings() {
    HomeTimings t = fastTimings();
    t.doorbell = {.firstRetry = 100ms, .longestRetry = 800ms, .silenceLimit = 2s};
    return t;
}

// A home screen whose requests and stream go through a fault proxy; the
// phone (the test) writes to the database directly.
struct StreamLine {
    explicit StreamLine(const QString& number, HomeTimings timings, const QString& database = SessionDatabase::url())
        : mobile(number), proxy(QUrl(database)), home(proxy.baseUrl(), number, timings) {
        db.put(mobile, {{"dicto_status", "connectCom"}});
    }
    ~StreamLine() {
        home.page.reset();
        spinUntil([&] { return proxy.inFlight() == 0; }, 3s);  // the offline write goes out
    }

    bool connectedWithStream() {
        return spinUntil([&] {
            return home.state().isConnected() && !home.session().relay()->periodicPollRunning() &&
                   proxy.openStreams() == 1;
        });
    }
    // Writes each text once the previous one is gone from the record, as the
    // phone app does; false if one is never cleared. Each text's time from
    // the write to its clear goes into taken.
    bool dictate(const QStringList& texts, std::vector<qint64>* taken = nullptr) {
        for (const QString& text : texts) {
            QElapsedTimer clock;
            clock.start();
            db.patch(mobile, {{"text", text.toStdString()}});
            if (!spinUntil([&] { return !db.record(mobile).contains("text"); }, 15s)) return false;
            if (taken) taken->push_back(clock.elapsed());
        }
        return true;
    }
    QString typed() {
        spinUntil([&] { return !home.keyboard->typing(); }, 10s);
        return home.keyboard->typedText();
    }
    // The requests since the last resetCounts(), as "METHOD path".
    QStringList requests() const {
        QStringList seen;
        for (const ProxiedRequest& r : proxy.history()) {
            seen << QString::fromLatin1(r.method + ' ' + r.path.mid(r.path.lastIndexOf('/') + 1));
        }
        return seen;
    }

    const QString mobile;
    SessionDatabase db;
    FaultProxy proxy;
    HomeFixture home;
};

}  // namespace

TEST(HomeStream, WhileTheStreamIsUpEachTextIsFetchedOnItsRingAndNothingPolls) {
    HomeTimings timings = streamTimings();
    timings.textPoll = 1h;  // a text can only come on a ring
    timings.safetyRead = 1h;
    StreamLine line("9000000501", timings);
    line.home.activate();
    ASSERT_TRUE(line.connectedWithStream());
    ASSERT_TRUE(spinUntil([&] {
        return line.db.record(line.mobile).value("scriva_status", "") == "Typing Mood" &&
               line.proxy.inFlight() == 0;
    }));
    line.proxy.resetCounts();

    const QStringList texts = {QString::fromUtf8("पहला"), "second", QString::fromUtf8("😀 third")};
    ASSERT_TRUE(line.dictate(texts));
    EXPECT_EQ(line.typed(), texts.join(' ') + ' ');
    // One read and one clear per text, and nothing else: our own clear rings nobody.
    EXPECT_EQ(line.requests(), QStringList({"GET text.json", "PUT text.json", "GET text.json",
                                            "PUT text.json", "GET text.json", "PUT text.json"}));
}

TEST(HomeStream, CutStreamsLoseNothingAndTypeNothingTwice) {
    StreamLine line("9000000502", streamTimings());
    // The first three streams are cut after two events: the whole record,
    // then a write of ours or a text, which is then being typed.
    line.proxy.setStreamOnset(2);
    line.proxy.forceNext(StreamFault::Cut, {}, 3);
    line.home.activate();
    ASSERT_TRUE(line.home.waitConnected(true));
    QStringList texts;
    for (int i = 0; i < 12; ++i) texts << QString::fromUtf8("वाक्य %1 with a tail long enough to type a while").arg(i);
    ASSERT_TRUE(line.dictate(texts));
    EXPECT_EQ(line.typed(), texts.join(' ') + ' ');
    EXPECT_EQ(line.proxy.counts().streamCuts, 3);
    EXPECT_TRUE(line.connectedWithStream()) << "the stream is open again and the polls stop";
}

TEST(HomeStream, ASilentlyDeadStreamIsCoveredByTheSafetyReadThenOpenedAgain) {
    HomeTimings timings = streamTimings();
    timings.textPoll = 1h;  // no periodic text poll helps here
    timings.safetyRead = 300ms;
    StreamLine line("9000000503", timings);
    line.proxy.setStreamOnset(1);
    line.proxy.forceNext(StreamFault::Silence);
    line.home.activate();
    ASSERT_TRUE(line.connectedWithStream());

    // The stream says nothing more, but still looks open: the safety read finds the text.
    ASSERT_TRUE(line.dictate({"found by the safety read"}));
    EXPECT_EQ(line.proxy.counts().streams, 1) << "typed before the silence was noticed";

    // After the silence limit, a new stream; the next text comes on its ring.
    ASSERT_TRUE(spinUntil([&] { return line.proxy.counts().streams == 2; }, 5s));
    ASSERT_TRUE(line.connectedWithStream());
    ASSERT_TRUE(line.dictate({"rung by the new stream"}));
    EXPECT_EQ(line.typed(), "found by the safety read rung by the new stream ");
}

namespace {

// Clocks in the program's proportions: the silence limit below the longest
// wait, so that a stream lost to silence does not count as one that worked;
// and well above the time a text takes, so that a stream whose keep-alives
// are held is lost for its held events, not for its silence.
HomeTimings bufferedTimings() {
    HomeTimings t = fastTimings();
    t.doorbell = {.firstRetry = 100ms, .longestRetry = 20s, .silenceLimit = 10s,
                  .firstEventLimit = 400ms, .echoLimit = 400ms};
    return t;
}

QStringList tenTexts() {
    QStringList texts;
    for (int i = 0; i < 10; ++i) texts << QString::fromUtf8("वाक्य %1 behind a buffering proxy").arg(i);
    return texts;
}

}  // namespace

TEST(HomeStream, StreamsHeldInBlocksEndInPollingWithEveryTextTypedOnce) {
    const struct {
        const char* name;
        bool recordFillsABlock;  // the record's first event passes in the first block
    } cases[] = {
        {"the record's event is held", false},
        {"the record's event passes, later ones are held", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        HomeTimings timings = bufferedTimings();
        // Where the first event passes, a text that comes before the echo of
        // its clear is missed can only be found by the safety read.
        timings.safetyRead = c.recordFillsABlock ? 500ms : 1h;
        StreamLine line(c.recordFillsABlock ? "9000000504" : "9000000505", timings);
        if (c.recordFillsABlock) line.db.patch(line.mobile, {{"note", std::string(5000, 'x')}});
        line.proxy.forceNext(StreamFault::Buffer, {}, 100);
        LogCapture log;
        line.home.activate();
        ASSERT_TRUE(line.home.waitConnected(true));
        // Where the first event passes, a stream is found out only by a text
        // taken while it is up (the echo of its clear): the phone goes on
        // dictating until three were, however the texts fell.
        const auto gaveUp = [&] { return log.anyLineContains("most likely buffers the event stream"); };
        QStringList texts = tenTexts();
        ASSERT_TRUE(line.dictate(texts));
        for (int i = 0; i < 30 && !gaveUp(); ++i) {
            texts << QString::fromUtf8("और %1").arg(i);
            ASSERT_TRUE(line.dictate({texts.back()}));
        }
        EXPECT_EQ(line.typed(), texts.join(' ') + ' ');
        ASSERT_TRUE(spinUntil(gaveUp, 10s));
        const qint64 streams = line.proxy.counts().streams;
        // Three held in a row end the asking; before that, a stream is renewed
        // after a text that a read took, once its echo came in time.
        EXPECT_GE(streams, SessionDoorbell::kHeldStreamsBeforePolling);
        EXPECT_EQ(log.lines().filter("Event stream open").size(), c.recordFillsABlock ? streams : 0);
        EXPECT_TRUE(line.home.session().relay()->periodicPollRunning());
        spin(1s);
        EXPECT_EQ(line.proxy.counts().streams, streams) << "no stream is asked for again";
    }
}

namespace {

// nginx on loopback as a reverse proxy in front of the database, with its
// response buffering on (as it is by default), run as the test's own process.
class NginxFront {
public:
    NginxFront(const QString& database, const char* upstreamHttpVersion) {
        const QString nginx = QStandardPaths::findExecutable("nginx", {"/usr/sbin", "/usr/bin"});
        if (nginx.isEmpty()) return;
        // A port found free may be taken by an outgoing connection before
        // nginx binds it: then nginx ends at once, and another port is tried.
        for (int attempt = 0; attempt < 3 && m_process.state() != QProcess::Running; ++attempt) {
            QTcpServer probe;
            probe.listen(QHostAddress::LocalHost);
            m_port = probe.serverPort();
            probe.close();
            const QString dir = m_dir.path();
            QFile conf(dir + "/nginx.conf");
            conf.open(QIODevice::WriteOnly);
            conf.write(QStringLiteral(R"(daemon off;
master_process off;
pid %1/nginx.pid;
error_log %1/error.log;
events { worker_connections 64; }
http {
  access_log off;
  client_body_temp_path %1/body; proxy_temp_path %1/proxy; fastcgi_temp_path %1/fastcgi;
  uwsgi_temp_path %1/uwsgi; scgi_temp_path %1/scgi;
  server {
    listen 127.0.0.1:%2;
    location / { proxy_pass %3; proxy_buffering on; proxy_http_version %4; }
  }
}
)")
                           .arg(dir)
                           .arg(m_port)
                           .arg(database, QLatin1String(upstreamHttpVersion))
                           .toUtf8());
            conf.close();
            m_process.start(nginx, {"-p", dir, "-e", dir + "/error.log", "-c", dir + "/nginx.conf"});
            spinUntil([&] {
                if (m_process.state() != QProcess::Running) return m_process.state() == QProcess::NotRunning;
                QTcpSocket socket;
                socket.connectToHost(QHostAddress::LocalHost, m_port);
                return socket.waitForConnected(100);
            }, 5s);
        }
    }
    ~NginxFront() {
        m_process.kill();
        m_process.waitForFinished(2000);
    }
    // Empty when nginx is not running.
    QString baseUrl() const {
        return m_process.state() == QProcess::Running ? QStringLiteral("http://127.0.0.1:%1").arg(m_port) : QString();
    }
    // Why it is not.
    std::string errors() const {
        QFile log(m_dir.path() + "/error.log");
        log.open(QIODevice::ReadOnly);
        return (m_process.errorString() + '\n' + QString::fromUtf8(log.readAll())).toStdString();
    }

private:
    QTemporaryDir m_dir;
    QProcess m_process;
    quint16 m_port = 0;
};

}  // namespace

TEST(HomeStream, ThroughNginxEveryTextIsTypedOnceWhetherItHoldsTheStreamOrNot) {
    const struct {
        const char* upstreamHttpVersion;
        bool holdsTheStream;  // measured: over HTTP/1.0 it holds the answer, head and all
    } cases[] = {{"1.1", false}, {"1.0", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("proxy_http_version ") + c.upstreamHttpVersion);
        NginxFront nginx(SessionDatabase::url(), c.upstreamHttpVersion);
        ASSERT_FALSE(nginx.baseUrl().isEmpty()) << "nginx did not start: " << nginx.errors();
        HomeTimings timings = bufferedTimings();
        timings.safetyRead = 1h;  // no text may wait for it
        StreamLine line(c.holdsTheStream ? "9000000506" : "9000000507", timings, nginx.baseUrl());
        LogCapture log;
        line.home.activate();
        ASSERT_TRUE(line.home.waitConnected(true));
        const QStringList texts = tenTexts();
        std::vector<qint64> taken;
        ASSERT_TRUE(line.dictate(texts, &taken));
        EXPECT_EQ(line.typed(), texts.join(' ') + ' ');
        QStringList times;
        for (const qint64 ms : taken) times << QString::number(ms);
        std::cout << "write to clear, ms: " << times.join(' ').toStdString() << std::endl;
        if (c.holdsTheStream) {
            EXPECT_TRUE(spinUntil([&] { return log.anyLineContains("most likely buffers the event stream"); }, 10s));
        } else {
            EXPECT_FALSE(line.home.session().relay()->periodicPollRunning()) << "the texts came on the stream's rings";
            EXPECT_FALSE(log.anyLineContains("most likely buffers the event stream"));
        }
    }
}
