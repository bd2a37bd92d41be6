// The doorbell over the database's event stream: against the local database,
// which streams as the real one does, it passes on what the events say of the
// text, in order, and rings for the rest of what the phone writes and not for
// this program's own writes, once per turn of the event loop; against
// a scripted server, a stream that ends or falls silent is opened again, a
// server that does not stream is left alone, and streams that hold their
// events back (as a buffering proxy does) end the asking after three in a row.
#include "session_doorbell.h"

#include <gtest/gtest.h>

#include "log_capture.h"
#include "process_network.h"
#include "run_task.h"
#include "scripted_http_server.h"
#include "session_database.h"
#include "session_link.h"

using namespace scriva;
using namespace scriva::test;
using namespace std::chrono_literals;

namespace {

constexpr char kMobile[] = "9000000300";

struct Rings {
    explicit Rings(SessionDoorbell& doorbell) {
        QObject::connect(&doorbell, &SessionDoorbell::textReported, [this](const TextReport& r) { said.push_back(r); });
        QObject::connect(&doorbell, &SessionDoorbell::textMayHaveChanged, [this] { ++text; });
        QObject::connect(&doorbell, &SessionDoorbell::statusMayHaveChanged, [this] { ++status; });
        QObject::connect(&doorbell, &SessionDoorbell::healthChanged, [this](bool up) { health.push_back(up); });
    }
    std::vector<TextReport> said;
    int text = 0;
    int status = 0;
    std::vector<bool> health;
};

QUrl recordAddress(const QString& baseUrl) { return SessionLink(&processNetwork(), baseUrl).recordAddress(kMobile); }

// A stream whose first event, the whole record, comes with its head, as the database sends it.
ScriptedReply streamWithRecord() {
    ScriptedReply reply = ScriptedReply::stream(true);
    reply.body = "event: put\ndata: {\"path\":\"/\",\"data\":null}\n\n";
    return reply;
}

const TextReport kGone{TextReport::Kind::Gone, {}};
TextReport holds(const char* text) { return {TextReport::Kind::Holds, QString::fromUtf8(text)}; }

}  // namespace

TEST(SessionDoorbell, RingsForThePhonesWritesNotForOursAndOncePerTurn) {
    ASSERT_FALSE(SessionDatabase::url().isEmpty()) << "session database not running";
    SessionDatabase db;
    db.put(kMobile, {{"dicto_status", "HomePage"}});
    SessionDoorbell doorbell(&processNetwork(), recordAddress(db.baseUrl()));
    Rings rings(doorbell);
    doorbell.start();
    ASSERT_TRUE(spinUntil([&] { return doorbell.healthy() && rings.status == 1; }))
        << "the first event (the whole record) asks for a status check";
    EXPECT_EQ(rings.said, std::vector{kGone}) << "no text in the record";

    db.patch(kMobile, {{"text", "नमस्ते"}});
    ASSERT_TRUE(spinUntil([&] { return rings.said.size() == 2; }));
    EXPECT_EQ(rings.said.back(), holds("नमस्ते"));
    db.patch(kMobile, {{"dicto_status", "connectCom"}});
    ASSERT_TRUE(spinUntil([&] { return rings.status == 2; }));

    // This program's own writes: its state, and the clear of a typed text,
    // which the events say as they happen.
    SessionLink link(&processNetwork(), db.baseUrl());
    run(link.updateServerStatus(kMobile, "Online", QString("Typing Mood")));
    run(link.clearText(kMobile));
    db.patch(kMobile, {{"dicto_status", "HomePage"}});  // a marker that comes after them
    ASSERT_TRUE(spinUntil([&] { return rings.status == 3; }));
    EXPECT_EQ(rings.said, (std::vector{kGone, holds("नमस्ते"), kGone}));

    // A text and a state in one write: the text said, a status ring.
    db.patch(kMobile, {{"text", "two"}, {"dicto_status", "connectCom"}});
    ASSERT_TRUE(spinUntil([&] { return rings.said.size() == 4 && rings.status == 4; }));
    EXPECT_EQ(rings.said.back(), holds("two"));
    // A text that is no string is not said: a read finds out.
    db.patch(kMobile, {{"text", 42}});
    ASSERT_TRUE(spinUntil([&] { return rings.text == 1; }));
    spinUntil([] { return false; }, 200ms);
    EXPECT_EQ(rings.said.size(), 4u);
    EXPECT_EQ(rings.text, 1);
    EXPECT_EQ(rings.status, 4);
    EXPECT_EQ(rings.health, std::vector<bool>{true});

    doorbell.stop();
    EXPECT_EQ(rings.health, (std::vector<bool>{true, false}));
}

TEST(SessionDoorbell, AStreamThatEndsOrFallsSilentIsOpenedAgain) {
    ScriptedHttpServer server([](const RecordedRequest&) { return streamWithRecord(); });
    SessionDoorbell doorbell(&processNetwork(), recordAddress(server.baseUrl()),
                             {.firstRetry = 50ms, .longestRetry = 200ms, .silenceLimit = 1000ms});
    Rings rings(doorbell);
    doorbell.start();
    ASSERT_TRUE(spinUntil([&] { return doorbell.healthy(); }));
    server.writeToStreams("event: put\ndata: {\"path\":\"/text\",\"data\":\"a\"}\n\n");
    ASSERT_TRUE(spinUntil([&] { return rings.said == std::vector{kGone, holds("a")}; }));

    server.endStreams();  // cut
    ASSERT_TRUE(spinUntil([&] { return rings.health.size() >= 3; })) << "lost, then open again";
    EXPECT_EQ(rings.health, (std::vector<bool>{true, false, true}));
    EXPECT_EQ(server.requests().size(), 2u);

    // Keep-alives keep it; silence past the limit loses it, and it comes back.
    for (int i = 0; i < 4; ++i) {
        server.writeToStreams("event: keep-alive\ndata: null\n\n");
        spinUntil([] { return false; }, 150ms);
    }
    EXPECT_EQ(rings.health.size(), 3u) << "keep-alives hold the stream";
    ASSERT_TRUE(spinUntil([&] { return rings.health.size() >= 5; }, 5s)) << "silence loses it, then it reopens";
    EXPECT_EQ(server.requests().size(), 3u);

    // A server that drops every stream at once is asked less and less often:
    // waits of up to 50, 100, 200, 200 ms, each at least half of that.
    std::vector<qint64> waits;
    QObject::connect(&doorbell, &SessionDoorbell::reopenScheduled, [&](qint64 ms) { waits.push_back(ms); });
    spinUntil([] { return false; }, 300ms);  // this stream lives past the longest wait: the waits start afresh
    server.setScript([](const RecordedRequest&) { return ScriptedReply::reset(); });
    server.endStreams();
    ASSERT_TRUE(spinUntil([&] { return waits.size() >= 5; }, 5s));
    const qint64 limits[] = {50, 100, 200, 200, 200};
    for (std::size_t i = 0; i < 5; ++i) {
        EXPECT_GE(waits[i], limits[i] / 2) << i;
        EXPECT_LE(waits[i], limits[i]) << i;
    }
    for (const RecordedRequest& request : server.requests()) {
        EXPECT_EQ(request.method, "GET");
        EXPECT_EQ(request.header("Accept"), "text/event-stream");
    }
}

TEST(SessionDoorbell, AnErrorOrNoAnswerIsAskedAgainAndOnlySuccessWithoutAStreamEndsTheAsking) {
    const struct {
        const char* name;
        ScriptedReply first;
    } cases[] = {
        {"500", ScriptedReply::json("{}", 500)},
        {"503", ScriptedReply::json("{}", 503)},
        {"401", ScriptedReply::json("{}", 401)},
        {"no answer", ScriptedReply::stall()},
    };
    for (const auto& c : cases) {
        int asked = 0;
        ScriptedHttpServer server([&](const RecordedRequest&) {
            return ++asked == 1 ? c.first : streamWithRecord();
        });
        SessionDoorbell doorbell(&processNetwork(), recordAddress(server.baseUrl()),
                                 {.firstRetry = 20ms, .longestRetry = 40ms, .silenceLimit = 400ms});
        doorbell.start();
        EXPECT_TRUE(spinUntil([&] { return doorbell.healthy(); })) << c.name;
        EXPECT_EQ(asked, 2) << c.name;
        doorbell.stop();
    }
}

TEST(SessionDoorbell, ADatabaseThatDoesNotStreamIsNotAskedAgain) {
    ScriptedHttpServer server([](const RecordedRequest&) { return ScriptedReply::json(R"({"dicto_status":"HomePage"})"); });
    SessionDoorbell doorbell(&processNetwork(), recordAddress(server.baseUrl()),
                             {.firstRetry = 20ms, .longestRetry = 40ms, .silenceLimit = 400ms});
    Rings rings(doorbell);
    doorbell.start();
    ASSERT_TRUE(spinUntil([&] { return server.requests().size() == 1; }));
    spinUntil([] { return false; }, 300ms);
    EXPECT_EQ(server.requests().size(), 1u);
    EXPECT_FALSE(doorbell.healthy());
    EXPECT_TRUE(rings.health.empty());
    EXPECT_EQ(rings.text + rings.status, 0);
}

TEST(SessionDoorbell, StreamsThatHoldTheirEventsBackEndTheAskingAfterThreeInARow) {
    const SessionDoorbell::Timings timings{.firstRetry = 20ms,
                                           .longestRetry = 40ms,
                                           .silenceLimit = 600ms,
                                           .firstEventLimit = 150ms,
                                           .echoLimit = 150ms};
    const struct {
        const char* name;
        ScriptedReply reply;
        bool writeOfOurs;  // the test expects the echo of a write once the stream is up
    } cases[] = {
        {"the head without an event", ScriptedReply::stream(true), false},
        {"no answer", ScriptedReply::stall(), false},
        {"the record, then no echo of a write", streamWithRecord(), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedHttpServer server([&](const RecordedRequest&) { return c.reply; });
        SessionDoorbell doorbell(&processNetwork(), recordAddress(server.baseUrl()), timings);
        // Written before the streams open: the record each one opens with
        // comes after the write, and still is no echo of it.
        const auto writtenAt = std::chrono::steady_clock::now();
        QObject::connect(&doorbell, &SessionDoorbell::healthChanged, [&](bool up) {
            if (up && c.writeOfOurs) doorbell.expectEcho(writtenAt);
        });
        LogCapture log;
        doorbell.start();
        ASSERT_TRUE(spinUntil([&] { return server.requests().size() == 3; }, 5s));
        spinUntil([] { return false; }, 1500ms);
        EXPECT_EQ(server.requests().size(), 3u) << "not asked again in this session";
        EXPECT_FALSE(doorbell.healthy());
        EXPECT_EQ(log.lines().filter("most likely buffers the event stream").size(), 1);
    }
}

TEST(SessionDoorbell, AnEchoInTimeStartsTheCountOfHeldStreamsAfresh) {
    // Two streams that bring no event, one that echoes our write and is then
    // cut, two more without an event: the sixth is asked for and stays up.
    // The echo may come before the write's own answer, so before the echo is
    // asked for: it counts all the same.
    for (const bool echoFirst : {false, true}) {
        SCOPED_TRACE(echoFirst ? "the echo before the write's answer" : "the echo after it");
        ScriptedHttpServer server([asked = 0](const RecordedRequest&) mutable {
            ++asked;
            return asked == 3 || asked == 6 ? streamWithRecord() : ScriptedReply::stream(true);
        });
        SessionDoorbell doorbell(&processNetwork(), recordAddress(server.baseUrl()),
                                 {.firstRetry = 20ms, .longestRetry = 40ms, .silenceLimit = 2s,
                                  .firstEventLimit = 150ms, .echoLimit = 2s});
        Rings rings(doorbell);
        doorbell.start();
        ASSERT_TRUE(spinUntil([&] { return doorbell.healthy(); }, 5s));
        EXPECT_EQ(server.requests().size(), 3u);
        const auto sentAt = std::chrono::steady_clock::now();
        if (!echoFirst) doorbell.expectEcho(sentAt);
        server.writeToStreams("event: put\ndata: {\"path\":\"/text\",\"data\":null}\n\n");
        spinUntil([] { return false; }, 100ms);
        if (echoFirst) doorbell.expectEcho(sentAt);
        server.endStreams();
        ASSERT_TRUE(spinUntil([&] { return server.requests().size() == 6 && doorbell.healthy(); }, 5s));
        EXPECT_EQ(rings.health, (std::vector<bool>{true, false, true}));
    }
}
