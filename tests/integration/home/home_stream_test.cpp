// The home screen with the database's event stream as its doorbell, through a
// proxy that cuts, silences and holds back streams: texts come on the ring,
// and when the stream fails, by the safety read and the polls, each exactly
// once and in order.
#include "fault_proxy.h"
#include "home_fixture.h"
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
    explicit StreamLine(const QString& number, HomeTimings timings)
        : mobile(number), proxy(QUrl(SessionDatabase::url())), home(proxy.baseUrl(), number, timings) {
        db.put(mobile, {{"dicto_status", "connectCom"}});
    }
    ~StreamLine() {
        home.page.reset();
        spinUntil([&] { return proxy.inFlight() == 0; }, 3s);  // the offline write goes out
    }

    bool connectedWithStream() {
        return spinUntil([&] {
            return home.state().isConnected() && !home.state().relay()->periodicPollRunning() &&
                   proxy.openStreams() == 1;
        });
    }
    // Writes each text once the previous one is gone from the record, as the
    // phone app does; false if one is never cleared.
    bool dictate(const QStringList& texts) {
        for (const QString& text : texts) {
            db.patch(mobile, {{"text", text.toStdString()}});
            if (!spinUntil([&] { return !db.record(mobile).contains("text"); }, 15s)) return false;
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
    line.home.show();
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
    line.home.show();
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
    line.home.show();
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
