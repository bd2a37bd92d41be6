// The text relay against the real database server through a proxy that
// injects the faults of real networks: every dictated text is typed exactly
// once, whole and in order, and cleared, whatever happens to the requests,
// polling alone or rung by the record's event stream.
#include <gtest/gtest.h>

#include <QNetworkAccessManager>

#include <functional>

#include "configuration.h"
#include "fault_proxy.h"
#include "qt_printers.h"
#include "recording_keyboard.h"
#include "process_network.h"
#include "run_task.h"
#include "session_database.h"
#include "text_relay.h"

using namespace scriva;
using namespace scriva::test;
using namespace std::chrono_literals;

namespace {

// A relay whose requests go through the proxy; the phone (the test) talks to
// the database directly, as the phone app does. With the stream, a doorbell
// on the record's event stream rings the relay; the test database sends
// keep-alive every 500 ms.
class FaultyLine {
public:
    explicit FaultyLine(const QString& number, Transport transport = Transport::Poll, quint32 seed = 20261216)
        : mobile(number),
          proxy(QUrl(SessionDatabase::url()), seed),
          link(&processNetwork(), proxy.baseUrl(), 1s),
          doorbell(&processNetwork(), link.recordAddress(mobile),
                   {.firstRetry = 100ms, .longestRetry = 800ms, .silenceLimit = 2s}) {
        db.put(mobile, {{"dicto_status", "connectCom"}});
        relay = TextRelay::create(
            link, mobile, keyboard->output(), [] { return 0.0; }, 40ms);
        if (transport == Transport::Stream) {
            relay->followDoorbell(&doorbell);
            doorbell.start();
        }
        relay->startTextPolling();
    }
    ~FaultyLine() {
        doorbell.stop();
        relay->stopTextPolling();
        proxy.setPassThrough();
        spinUntil([&] { return proxy.inFlight() == 0; }, 5s);  // let requests under way finish
    }

    // Dictates each text once the previous one is gone from the record, as the
    // phone app does. Returns the texts that were never cleared.
    QStringList dictate(const QStringList& texts) {
        QStringList neverCleared;
        for (const QString& text : texts) {
            db.patch(mobile, {{"text", text.toStdString()}});
            if (!spinUntil([&] { return !db.record(mobile).contains("text"); }, 30s)) {
                neverCleared << text;
                db.patch(mobile, {{"text", nullptr}});
            }
        }
        return neverCleared;
    }

    // What the window received, once typing has stopped.
    QString typed() {
        spinUntil([&] { return !keyboard->typing(); }, 30s);
        return keyboard->typedText();
    }

    const QString mobile;
    SessionDatabase db;
    FaultProxy proxy;
    SessionLink link;
    SessionDoorbell doorbell;
    std::shared_ptr<RecordingKeyboard> keyboard = std::make_shared<RecordingKeyboard>();
    TextRelay::Owned relay;
};

// Numbered texts; said twice each where the same words come again.
QStringList numberedTexts(const char* label, int count, bool eachTwice = false) {
    QStringList texts;
    for (int i = 0; i < count; ++i) {
        texts << QString::fromUtf8("%1 %2 वाक्य").arg(label).arg(i);
        if (eachTwice) texts << texts.back();
    }
    return texts;
}

QString asTyped(const QStringList& texts) {
    return texts.join(' ') + ' ';
}

}  // namespace

// Texts said twice in a row are typed twice: wherever a clear that went
// unanswered cannot have reached the database. A clear applied without its
// answer (lost, or sent after its deadline) leaves the same words written
// again by a phone as quick as this one indistinguishable from the old text.
TEST(RelayFaults, EveryTextTypedOnceInOrderAndClearedUnderEachFault) {
    const struct {
        const char* name;
        FaultRates rates;
        int texts;
        bool streamOnly;
        bool eachTwice;
    } rows[] = {
        {"answer lost after the database applied it", {.answerLost = 0.25}, 12, false, false},
        {"reset before forwarding", {.reset = 0.25}, 6, false, true},
        {"500", {.serverError = 0.25}, 6, false, true},
        {"stall past the deadline", {.stall = 0.1}, 4, false, true},
        {"delay 0-2 s", {.delay = 0.3}, 8, false, false},
        {"answers late, within the deadline", {.slowAnswer = 0.3}, 6, false, true},
        {"all mixed",
         {.reset = 0.05, .answerLost = 0.05, .serverError = 0.05, .stall = 0.03, .delay = 0.05, .slowAnswer = 0.05},
         20, false, false},
        {"streams cut", {.streamCut = 1.0}, 6, true, true},
        {"streams silenced", {.streamSilence = 1.0}, 4, true, true},
        {"stream events held 500 ms", {.streamDelay = 1.0}, 4, true, true},
        {"stream events held 500 ms, answers late", {.slowAnswer = 0.3, .streamDelay = 1.0}, 4, true, true},
    };
    int row = 0;
    for (const Transport transport : {Transport::Poll, Transport::Stream}) {
        for (const auto& r : rows) {
            ++row;
            if (r.streamOnly && transport != Transport::Stream) continue;
            const std::string name =
                std::string(transport == Transport::Stream ? "stream, " : "poll, ") + r.name;
            FaultyLine line(QStringLiteral("90000003%1").arg(row, 2, 10, QChar('0')), transport);
            line.proxy.setRates(r.rates);
            if (r.rates.slowAnswer > 0) line.proxy.setMaxDelay(800ms);  // answered before the 1 s deadline
            const QStringList texts = numberedTexts(r.name, r.texts, r.eachTwice);
            EXPECT_EQ(line.dictate(texts), QStringList()) << name << ": never cleared";
            EXPECT_EQ(line.typed(), asTyped(texts)) << name;
            EXPECT_EQ(line.db.record(line.mobile)["dicto_status"], "connectCom") << name;
            const FaultCounts& c = line.proxy.counts();
            EXPECT_GT(c.resets + c.answersLost + c.serverErrors + c.stalls + c.delays + c.slowAnswers + c.streamCuts +
                          c.streamSilences + c.streamDelays,
                      0)
                << name << ": no fault met";
        }
    }
}

TEST(RelayFaults, AClearThatLandsLateCannotEraseTheNextText) {
    FaultyLine line("9000000390");
    // The first clear is applied but its answer lost; the client sends it once
    // more by itself, and that copy lands only after the phone's next text.
    line.proxy.forceNext(Fault::AnswerLost, FaultProxy::request("PUT"));
    line.proxy.setMinDelay(800ms);
    line.proxy.setMaxDelay(1000ms);
    line.proxy.forceNext(Fault::Delay, FaultProxy::request("PUT"));
    const QStringList texts = {"first", "second, right after the clear"};
    EXPECT_EQ(line.dictate(texts), QStringList());
    EXPECT_EQ(line.typed(), asTyped(texts));
    EXPECT_TRUE(spinUntil([&] { return line.proxy.inFlight() == 0; }));
    EXPECT_FALSE(line.db.record(line.mobile).contains("text"));
    int delayedClears = 0;
    for (const ProxiedRequest& request : line.proxy.history()) {
        if (request.method == "PUT" && request.fault == Fault::Delay) ++delayedClears;
    }
    EXPECT_EQ(delayedClears, 1) << "the late copy of the clear was not exercised";
}

TEST(RelayFaults, NewerTextWrittenBeforeTheClearArrivesIsTypedNext) {
    FaultyLine line("9000000391");
    // Hold the first clear back until the phone has written a newer text.
    line.proxy.setMinDelay(600ms);
    line.proxy.setMaxDelay(600ms);
    line.proxy.forceNext(Fault::Delay, FaultProxy::request("PUT"));
    line.db.patch(line.mobile, {{"text", "older"}});
    ASSERT_TRUE(spinUntil([&] { return line.keyboard->typedText() == "older "; }));
    line.db.patch(line.mobile, {{"text", "newer"}});
    ASSERT_TRUE(spinUntil([&] { return !line.db.record(line.mobile).contains("text"); }, 10s));
    EXPECT_EQ(line.typed(), "older newer ");
}

TEST(RelayFaults, AnEventsTextIsTypedBeforeTheReadForItsClearIsAnswered) {
    FaultyLine line("9000000392", Transport::Stream);
    ASSERT_TRUE(spinUntil([&] { return line.doorbell.healthy() && !line.relay->periodicPollRunning(); }));
    // Every read of the text is answered 800 ms late.
    line.proxy.setFilter(FaultProxy::request("GET", "/sessions/9000000392/text.json"));
    line.proxy.setRates({.slowAnswer = 1.0});
    line.proxy.setMinDelay(800ms);
    line.proxy.setMaxDelay(800ms);
    const qint64 answeredBefore = line.proxy.counts().answered;
    line.db.patch(line.mobile, {{"text", "पहला"}});
    ASSERT_TRUE(spinUntil([&] { return !line.keyboard->typedText().isEmpty(); }));
    // The first key went out with no answer in between: the read for the
    // ETag is still held, so the clear has not gone out either.
    EXPECT_EQ(line.proxy.counts().answered, answeredBefore);
    EXPECT_TRUE(spinUntil([&] { return !line.db.record(line.mobile).contains("text"); }));
    EXPECT_EQ(line.typed(), QString::fromUtf8("पहला "));
    EXPECT_GE(line.proxy.counts().slowAnswers, 1) << "the read for the ETag was not held";
}

TEST(RelayFaults, ATextSaidTwiceIsTypedTwiceAndATextWhoseClearIsUnconfirmedOnce) {
    const QStringList said = {"हाँ", "हाँ", "।", "।", "हाँ"};
    const struct {
        const char* name;
        std::function<void(FaultProxy&)> faults;
        bool streamOnly;
    } rows[] = {
        {"no fault", [](FaultProxy&) {}, false},
        // The text stays in the record, its clear unconfirmed: it is ours, not said again.
        {"the first clear never reaches the database",
         [](FaultProxy& p) { p.forceNext(Fault::Reset, FaultProxy::request("PUT"), FaultProxy::kClientAttempts); },
         false},
        // Only the stream can tell that it was applied.
        {"the first clear's answer is lost",
         [](FaultProxy& p) { p.forceNext(Fault::AnswerLost, FaultProxy::request("PUT"), FaultProxy::kClientAttempts); },
         true},
        // A read sent before a clear and answered after it shows the old text.
        {"reads answered late",
         [](FaultProxy& p) {
             p.setFilter(FaultProxy::request("GET"));
             p.setRates({.slowAnswer = 0.5});
             p.setMinDelay(100ms);
             p.setMaxDelay(600ms);
         },
         false},
    };
    int row = 0;
    for (const Transport transport : {Transport::Poll, Transport::Stream}) {
        for (const auto& r : rows) {
            ++row;
            if (r.streamOnly && transport != Transport::Stream) continue;
            SCOPED_TRACE(std::string(transport == Transport::Stream ? "stream, " : "poll, ") + r.name);
            FaultyLine line(QStringLiteral("90000004%1").arg(row, 2, 10, QChar('0')), transport);
            if (transport == Transport::Stream) {
                ASSERT_TRUE(spinUntil([&] { return line.doorbell.healthy(); }));
            }
            r.faults(line.proxy);
            EXPECT_EQ(line.dictate(said), QStringList());
            EXPECT_EQ(line.typed(), asTyped(said));
        }
    }
}

TEST(RelayFaults, AStreamOpenedAgainOverATypedTextThatIsNotYetClearedDoesNotTypeItAgain) {
    FaultyLine line("9000000393", Transport::Stream);
    // The stream is cut right after the event that brings the text, and its clears fail meanwhile.
    line.proxy.setStreamOnset(2);
    line.proxy.forceNext(StreamFault::Cut);
    ASSERT_TRUE(spinUntil([&] { return line.doorbell.healthy(); }));
    line.proxy.forceNext(Fault::ServerError, FaultProxy::request("PUT"), 1000);
    line.db.patch(line.mobile, {{"text", "एक बार"}});
    // The next stream opens with the whole record, the text still in it.
    ASSERT_TRUE(spinUntil([&] { return line.proxy.counts().streams == 2 && line.doorbell.healthy(); }));
    EXPECT_TRUE(line.db.record(line.mobile).contains("text"));
    spin(300ms);
    line.proxy.setPassThrough();
    EXPECT_TRUE(spinUntil([&] { return !line.db.record(line.mobile).contains("text"); }));
    EXPECT_EQ(line.typed(), QString::fromUtf8("एक बार "));
    EXPECT_EQ(line.proxy.counts().streamCuts, 1);
}

TEST(RelayFaults, AReadSentBeforeAnEventHasNoSayOnTheTextThatWaits) {
    FaultyLine line("9000000394", Transport::Stream);
    ASSERT_TRUE(spinUntil([&] { return line.doorbell.healthy() && !line.relay->periodicPollRunning(); }));
    line.keyboard->setTypingBlocked(TypingBlock::NoFocus);
    // A read goes out before the phone writes, and its answer (no text) comes after the event.
    line.proxy.setMinDelay(500ms);
    line.proxy.setMaxDelay(500ms);
    line.proxy.forceNext(Fault::SlowAnswer, FaultProxy::request("GET"));
    line.relay->checkTextNow();
    ASSERT_TRUE(spinUntil([&] { return line.proxy.inFlight() == 1; }));
    line.db.patch(line.mobile, {{"text", "रुको"}});
    ASSERT_TRUE(spinUntil([&] { return line.relay->typingBlock().has_value(); }));
    ASSERT_TRUE(spinUntil([&] { return line.proxy.counts().slowAnswers == 1 && line.proxy.inFlight() == 0; }));
    spin(100ms);
    EXPECT_EQ(line.relay->typingBlock(), TypingBlock::NoFocus) << "the text waits, and the screen says why";
    EXPECT_TRUE(line.relay->periodicPollRunning()) << "and the poll looks again";
    line.keyboard->setTypingBlocked(std::nullopt);
    EXPECT_TRUE(spinUntil([&] { return !line.db.record(line.mobile).contains("text"); }));
    EXPECT_EQ(line.typed(), QString::fromUtf8("रुको "));
}

TEST(RelayFaults, SoakOfMixedFaults) {
    FaultyLine line("9000000399", Transport::Stream, 7);
    // Every stream fails 1.5 s after its head: cut or silenced, the first one of each for sure.
    line.proxy.setRates({.reset = 0.04, .answerLost = 0.04, .serverError = 0.04, .stall = 0.01, .delay = 0.04,
                         .streamCut = 0.6, .streamSilence = 0.4});
    line.proxy.setStreamOnset(-1, 1500ms);
    line.proxy.forceNext(StreamFault::Cut);
    line.proxy.forceNext(StreamFault::Silence);
    line.proxy.setMaxDelay(1000ms);
    const QStringList texts = numberedTexts("soak", 200);
    EXPECT_EQ(line.dictate(texts), QStringList());
    EXPECT_EQ(line.typed(), asTyped(texts));
    const FaultCounts& c = line.proxy.counts();
    std::printf(
        "soak: %lld requests, %lld resets, %lld answers lost, %lld 500s, %lld stalls, %lld "
        "delays, %lld streams: %lld cut, %lld silenced\n",
        static_cast<long long>(c.seen), static_cast<long long>(c.resets),
        static_cast<long long>(c.answersLost), static_cast<long long>(c.serverErrors),
        static_cast<long long>(c.stalls), static_cast<long long>(c.delays), static_cast<long long>(c.streams),
        static_cast<long long>(c.streamCuts), static_cast<long long>(c.streamSilences));
    EXPECT_GT(c.streamCuts, 0);
    EXPECT_GT(c.streamSilences, 0);
}
