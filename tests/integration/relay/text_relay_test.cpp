// The text relay on its own: typing order, the conditional clear and its
// repetition, against a scripted server that keeps a text with an ETag as the
// database does, and against the real database server.
#include "text_relay.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QNetworkAccessManager>
#include <QPointer>

#include "log_capture.h"
#include "qt_printers.h"
#include "recording_keyboard.h"
#include "process_network.h"
#include "run_task.h"
#include "scripted_http_server.h"
#include "session_database.h"

using namespace scriva;
using namespace scriva::test;
using namespace std::chrono_literals;

namespace {

constexpr char kMobile[] = "9000000200";
const QByteArray kTextPath = "/sessions/9000000200/text.json";

// The record's text as the database keeps it: GET answers it with its ETag
// when asked; PUT with if-match removes it only when the ETag still matches.
// A test can make the next clears fail, or answer without ETags.
class TextServer {
public:
    TextServer() {
        server.setScript([this](const RecordedRequest& r) {
            if (r.method == "GET" && r.path == kTextPath) {
                ++gets;
                ScriptedReply reply = ScriptedReply::json(text);
                reply.delayMs = getDelayMs;
                if (giveEtags && !r.header("X-Firebase-ETag").isEmpty())
                    reply.headers.append({QByteArray("ETag"), etag()});
                return reply;
            }
            if (r.method == "PUT" && r.path == kTextPath) {
                clears << r.header("if-match");
                if (beforeClear) std::exchange(beforeClear, {})();
                if (failClears > 0) {
                    --failClears;
                    return ScriptedReply::json(R"({"error":"unavailable"})", 500);
                }
                if (r.header("if-match") != etag()) {
                    ScriptedReply reply = ScriptedReply::json(text, 412);
                    reply.headers.append({QByteArray("ETag"), etag()});
                    return reply;
                }
                text = "null";
                return ScriptedReply::json("null");
            }
            if (r.method == "PATCH") {
                blindClears << r.body;
                text = "null";
                return ScriptedReply::json("{}");
            }
            return ScriptedReply::json("null", 404);
        });
    }
    QByteArray etag() const {
        return '"' + QCryptographicHash::hash(text, QCryptographicHash::Sha1).toBase64() + '"';
    }
    void write(const QString& value) { text = '"' + value.toUtf8() + '"'; }

    ScriptedHttpServer server;
    QByteArray text = "null";
    bool giveEtags = true;
    int failClears = 0;
    std::function<void()> beforeClear;  // runs once, as the next clear arrives
    int getDelayMs = 0;
    int gets = 0;
    QList<QByteArray> clears;       // the if-match of each conditional clear
    QList<QByteArray> blindClears;  // bodies of unconditional clears
};

struct RelayFixture {
    explicit RelayFixture(const QString& baseUrl, std::chrono::milliseconds poll = 40ms)
        : link(&processNetwork(), baseUrl, 2s) {
        relay = TextRelay::create(
            link, kMobile, keyboard->output(), [] { return 1.0; }, poll);
    }
    ~RelayFixture() { relay->stopTextPolling(); }

    SessionLink link;
    std::unique_ptr<RecordingKeyboard> keyboard = std::make_unique<RecordingKeyboard>();
    TextRelay::Owned relay;
};

}  // namespace

TEST(TextRelay, UnconfirmedClearIsRepeatedUntilConfirmedAndTheTextTypedOnce) {
    TextServer ts;
    ts.failClears = 3;
    RelayFixture f(ts.server.baseUrl());
    LogCapture log;
    ts.write("नमस्ते");
    const QByteArray etag = ts.etag();
    f.relay->startTextPolling();

    ASSERT_TRUE(spinUntil([&] { return ts.text == "null"; })) << "the clear was never repeated";
    EXPECT_EQ(ts.clears, QList<QByteArray>(4, etag)) << "each repetition names the typed text";
    ASSERT_TRUE(spinUntil([&] { return !f.keyboard->typing(); }));
    EXPECT_EQ(f.keyboard->typedText(), QString::fromUtf8("नमस्ते "));
    EXPECT_EQ(f.keyboard->typeCalls(), 1);
    EXPECT_TRUE(spinUntil([&] { return !f.relay->clearPending(); }))
        << "the confirmation was not taken";
    EXPECT_EQ(log.linesStartingWith("Error fetching text: ").size(), 3);
    EXPECT_FALSE(log.anyLineContains(QString::fromUtf8("नमस्ते")));

    // Confirmed: the same text written again by the phone is a new dictation, typed and cleared once.
    const int clears = ts.clears.size();
    ts.write("नमस्ते");
    ASSERT_TRUE(spinUntil([&] { return ts.text == "null"; }));
    const int getsBefore = ts.gets;
    ASSERT_TRUE(spinUntil([&] { return ts.gets >= getsBefore + 5; }));
    EXPECT_EQ(ts.clears.size(), clears + 1);
    EXPECT_EQ(f.keyboard->typeCalls(), 2);
    EXPECT_EQ(f.keyboard->typedText(), QString::fromUtf8("नमस्ते नमस्ते "));
}

TEST(TextRelay, NewerTextAtTheClearIsLeftForTheNextPollAndTypedNext) {
    TextServer ts;
    RelayFixture f(ts.server.baseUrl());
    ts.write("first");
    ts.beforeClear = [&ts] { ts.write("second"); };  // the phone was quicker than the clear
    f.relay->startTextPolling();

    ASSERT_TRUE(spinUntil([&] {
        return f.keyboard->typedText() == "first second " && ts.text == "null";
    })) << f.keyboard->typedText().toStdString();
    EXPECT_EQ(ts.clears.size(), 2) << "412 is final for the first text: no repetition";
    EXPECT_TRUE(spinUntil([&] { return !f.relay->clearPending(); }));
}

TEST(TextRelay, WithoutEtagsEachTextIsClearedOnceUnconditionally) {
    TextServer ts;
    ts.giveEtags = false;
    RelayFixture f(ts.server.baseUrl());
    LogCapture log;
    f.relay->startTextPolling();
    for (const char* text : {"one", "two"}) {
        ts.write(text);
        ASSERT_TRUE(spinUntil([&] { return ts.text == "null"; })) << text;
    }
    ASSERT_TRUE(spinUntil([&] { return f.keyboard->typedText() == "one two "; }));
    EXPECT_EQ(ts.blindClears, (QList<QByteArray>{R"({"text":null})", R"({"text":null})"}));
    EXPECT_TRUE(ts.clears.isEmpty());
    EXPECT_EQ(log.lines().filter("no ETag").size(), 1) << log.lines().join('\n').toStdString();
}

TEST(TextRelay, OverlappingSlowPollsNeverTypeATextTwice) {
    TextServer ts;
    ts.getDelayMs = 400;  // ten polls under way at once at a 40 ms tick
    RelayFixture f(ts.server.baseUrl());
    f.relay->startTextPolling();
    ts.write("once");
    ASSERT_TRUE(spinUntil([&] { return ts.text == "null"; }));
    // Every poll that read "once" was sent before the clear; let them all come back.
    const int getsAtClear = ts.gets;
    ASSERT_TRUE(spinUntil([&] { return ts.gets >= getsAtClear + 15; }));
    EXPECT_EQ(f.keyboard->typedText(), "once ");
    EXPECT_EQ(f.keyboard->typeCalls(), 1);
    EXPECT_EQ(ts.clears.size(), 1) << "one clear in flight at a time";
}

TEST(TextRelay, TextsSentWhileALongOneIsTypedComeOutWholeAndInOrder) {
    ASSERT_FALSE(SessionDatabase::url().isEmpty()) << "session database not running";
    SessionDatabase db;
    db.put(kMobile, {{"dicto_status", "connectCom"}});
    RelayFixture f(db.baseUrl());
    f.relay->startTextPolling();

    // The first text takes a while to type at 1 ms a character; the phone sends
    // the next ones as soon as each is cleared, as the phone app does.
    const QStringList sent = {QString(400, QChar('a')), "second", QString::fromUtf8("तीसरा"),
                              "fourth 😀", "fifth"};
    QString expected;
    for (const QString& text : sent) {
        db.patch(kMobile, {{"text", text.toStdString()}});
        ASSERT_TRUE(spinUntil([&] { return !db.record(kMobile).contains("text"); }))
            << text.toStdString();
        expected += text + ' ';
    }
    EXPECT_TRUE(f.keyboard->typing()) << "the later texts should arrive while the first is typed";
    ASSERT_TRUE(spinUntil([&] { return !f.keyboard->typing(); }, 20s));
    EXPECT_EQ(f.keyboard->typedText(), expected);
    EXPECT_EQ(f.keyboard->typeCalls(), sent.size());
    EXPECT_EQ(db.record(kMobile)["dicto_status"], "connectCom")
        << "the clear removes the text only";
}

TEST(TextRelay, APollUnderWayWhenTheOwnerLetsGoStillTypesAndClears) {
    TextServer ts;
    ts.getDelayMs = 200;
    ts.write("late");
    SessionLink link(&processNetwork(), ts.server.baseUrl(), 2s);  // outlives the relay, as in the program
    auto keyboard = std::make_shared<RecordingKeyboard>();
    auto relay = TextRelay::create(link, kMobile, keyboard->output(), [] { return 1.0; });
    const QPointer<TextRelay> watch = relay.get();
    relay->fetchAndProcessText();
    relay.reset();
    ASSERT_FALSE(watch.isNull()) << "the relay went with its poll under way";
    ASSERT_TRUE(spinUntil([&] { return ts.text == "null" && !keyboard->typing(); }));
    EXPECT_EQ(keyboard->typedText(), "late ");
    EXPECT_TRUE(spinUntil([&] { return watch.isNull(); }))
        << "the relay is freed once its work is done";
}

TEST(TextRelay, ARelayLetGoWhileIdleIsFreedAtOnce) {
    TextServer ts;
    SessionLink link(&processNetwork(), ts.server.baseUrl(), 2s);
    RecordingKeyboard keyboard;
    auto relay = TextRelay::create(link, kMobile, keyboard.output(), [] { return 1.0; });
    const QPointer<TextRelay> watch = relay.get();
    relay.reset();
    EXPECT_TRUE(watch.isNull());
}

// A read still under way when the relay stops following says nothing about
// a waiting text: no later poll would take its word back.
TEST(TextRelay, AReadThatEndsAfterTheRelayStoppedLeavesNoWaitingNotice) {
    TextServer ts;
    ts.write("waits");
    ts.getDelayMs = 300;
    RelayFixture f(ts.server.baseUrl(), 1h);
    f.keyboard->setTypingBlocked(TypingBlock::NoFocus);
    f.relay->startTextPolling();  // its first periodic read is an hour away
    f.relay->fetchAndProcessText();
    ASSERT_TRUE(spinUntil([&] { return ts.gets == 1; }));
    f.relay->stopTextPolling();
    spinUntil([] { return false; }, 600ms);  // the read's answer is in
    EXPECT_EQ(f.relay->typingBlock(), std::nullopt);
    EXPECT_EQ(ts.text, R"("waits")") << "the text stays in the record";
    EXPECT_EQ(f.keyboard->typeCalls(), 0);
}

// A text that would not land (no focus, a key held...) stays in the record,
// untouched, for as long as that lasts; then it is typed once and cleared. A
// text that stops landing half way pauses and goes on where it stopped.
TEST(TextRelay, ATextThatWouldNotLandWaitsInTheRecordAndATypedOnePausesMidway) {
    ASSERT_FALSE(SessionDatabase::url().isEmpty()) << "session database not running";
    SessionDatabase db;
    db.put(kMobile, {{"dicto_status", "connectCom"}});
    RelayFixture f(db.baseUrl());
    std::vector<std::optional<TypingBlock>> told;
    QObject::connect(f.relay.get(), &TextRelay::typingBlockChanged, [&] { told.push_back(f.relay->typingBlock()); });
    f.keyboard->setTypingBlocked(TypingBlock::NoFocus);
    f.relay->startTextPolling();

    db.patch(kMobile, {{"text", "नमस्ते"}});
    ASSERT_TRUE(spinUntil([&] { return f.relay->typingBlock() == TypingBlock::NoFocus; }));
    f.keyboard->setTypingBlocked(TypingBlock::ModifierHeld);
    ASSERT_TRUE(spinUntil([&] { return f.relay->typingBlock() == TypingBlock::ModifierHeld; }));
    spinUntil([] { return false; }, 300ms);  // several more polls
    EXPECT_EQ(f.keyboard->typeCalls(), 0);
    EXPECT_EQ(db.record(kMobile)["text"], "नमस्ते") << "not taken, not cleared";

    f.keyboard->setTypingBlocked(std::nullopt);
    ASSERT_TRUE(spinUntil([&] { return !db.record(kMobile).contains("text") && !f.keyboard->typing(); }));
    EXPECT_EQ(f.keyboard->typedText(), QString::fromUtf8("नमस्ते "));
    EXPECT_EQ(f.relay->typingBlock(), std::nullopt);
    EXPECT_EQ(told, (std::vector<std::optional<TypingBlock>>{TypingBlock::NoFocus, TypingBlock::ModifierHeld,
                                                              std::nullopt}));

    // Midway: a key pressed while a long text is typed.
    f.keyboard->clearEvents();
    const QString longText = QString(300, QChar('x')) + QString::fromUtf8("अंत");
    db.patch(kMobile, {{"text", longText.toStdString()}});
    ASSERT_TRUE(spinUntil([&] { return f.keyboard->typedText().size() > 20; }));
    f.keyboard->setTypingBlocked(TypingBlock::ModifierHeld);
    ASSERT_TRUE(spinUntil([&] { return f.relay->typingBlock() == TypingBlock::ModifierHeld; }));
    const qsizetype typedAtPause = f.keyboard->typedText().size();
    spinUntil([] { return false; }, 300ms);
    EXPECT_EQ(f.keyboard->typedText().size(), typedAtPause) << "nothing typed while the key is held";
    EXPECT_LT(typedAtPause, longText.size());
    f.keyboard->setTypingBlocked(std::nullopt);
    ASSERT_TRUE(spinUntil([&] { return !f.keyboard->typing(); }, 10s));
    EXPECT_EQ(f.keyboard->typedText(), longText + ' ') << "nothing dropped, nothing twice";
    EXPECT_EQ(f.relay->typingBlock(), std::nullopt);
}
