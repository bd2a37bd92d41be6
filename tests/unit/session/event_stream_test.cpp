// Reading the database's event stream: events split at their blank line
// whatever pieces the bytes come in, and which record keys an event touches.
#include "event_stream.h"

#include <gtest/gtest.h>

#include <string>

using scriva::RecordTouch;
using scriva::ServerEvent;
using scriva::ServerEventParser;

namespace {

// The stream mixes the three line endings the format allows: LF, CRLF in the patch and bare CR in
// the second put. It also carries a comment line, id and retry fields, and a cancel event with no
// space after "data:". A blank line ends an event, so the comment simply precedes the keep-alive
// without forming one of its own.
const QByteArray kStream =
    "event: put\ndata: {\"path\":\"/\",\"data\":{\"dicto_status\":\"connectCom\"}}\n\n"
    ": a comment\n"
    "event: keep-alive\ndata: null\n\n"
    "event: patch\r\ndata: {\"path\":\"/\",\r\ndata: \"data\":{\"text\":\"नमस्ते\"}}\r\n\r\n"
    "id: 7\nretry: 100\nevent: put\rdata: {\"path\":\"/text\",\"data\":null}\r\r"
    "event: cancel\ndata:permission denied\n\n"
    "event: put\n\n";  // no data: nothing to dispatch

// Six blocks go in and five events come out, because the closing put has no data. The patch's two
// data lines are joined with a single LF although they arrived with CRLF, and the id and retry
// fields leave no trace.
const std::vector<ServerEvent> kEvents = {
    {"put", R"({"path":"/","data":{"dicto_status":"connectCom"}})"},
    {"keep-alive", "null"},
    {"patch", "{\"path\":\"/\",\n\"data\":{\"text\":\"नमस्ते\"}}"},
    {"put", R"({"path":"/text","data":null})"},
    {"cancel", "permission denied"},
};

TEST(ServerEventParser, SplitsEventsWhateverPiecesTheBytesComeIn) {
    // Size 1 cuts between the CR and LF of a pair and inside the three-byte Devanagari characters,
    // so the parser must remember a trailing CR and must not decode half a character. Size 4096 is
    // longer than the stream, which then arrives in a single feed.
    for (const int piece : {1, 2, 3, 7, 64, 4096}) {
        SCOPED_TRACE(piece);
        // The parser keeps unfinished input between calls to feed(), so each piece size starts
        // with a new one.
        ServerEventParser parser;
        std::vector<ServerEvent> events;
        // The last step may run past the end; mid() then returns just the bytes that are left.
        for (qsizetype at = 0; at < kStream.size(); at += piece) {
            for (auto& event : parser.feed(kStream.mid(at, piece))) events.push_back(std::move(event));
        }
        EXPECT_EQ(events, kEvents);
    }
}

TEST(ServerEventParser, AnUnfinishedEventWaitsForItsBlankLine) {
    ServerEventParser parser;
    EXPECT_TRUE(parser.feed("event: put\ndata: {\"path\":\"/text\",\"data\":\"a\"}\n").empty());
    // The leading newline completes the blank line and releases the put. The keep-alive after it
    // has neither data nor a blank line yet, so one event comes back, not two.
    const auto events = parser.feed("\nevent: keep-alive\n");
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].name, "put");
}

TEST(TouchedKeys, FromThePathAndForAPatchAtTheRecordFromItsKeys) {
    const struct {
        const char* name;
        const char* data;
        // The first flag stands for the text and the second for dicto_status. A text flag needs a
        // value to be there, so removing the text gives false, while replacing the whole record
        // touches dicto_status even when the new data is null.
        RecordTouch touch;
    } cases[] = {
        {"put", R"({"path":"/","data":{"text":"a"}})", {true, true}},  // the whole record replaced
        {"put", R"({"path":"/","data":{"dicto_status":"HomePage"}})", {false, true}},
        {"put", R"({"path":"/","data":null})", {false, true}},
        {"put", R"({"path":"/text","data":"hello"})", {true, false}},
        {"put", R"({"path":"/text","data":null})", {false, false}},  // removed: our own clear, say
        {"patch", R"({"path":"/","data":{"text":null}})", {false, false}},
        {"put", R"({"path":"/dicto_status","data":"connectCom"})", {false, true}},
        {"put", R"({"path":"/dicto_status/x","data":1})", {false, true}},
        {"put", R"({"path":"/scriva_status","data":"Online"})", {false, false}},  // our own write
        {"put", R"({"path":"/textual","data":1})", {false, false}},
        {"patch", R"({"path":"/","data":{"text":"a","connectionStatus":"Online"}})", {true, false}},
        {"patch", R"({"path":"/","data":{"scriva_status":"x","connectionStatus":"y"}})", {false, false}},
        {"patch", R"({"path":"/","data":{"dicto_status":"HomePage"}})", {false, true}},
        {"keep-alive", "null", {false, false}},
        {"put", "not json", {false, false}},
        {"put", R"({"data":"no path"})", {false, false}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(scriva::touchedKeys({c.name, c.data}), c.touch) << c.name << " " << c.data;
    }
}

// A put at "/" replaces the record, so a missing text means it is gone; a patch at "/" changes
// just the keys it names, so a missing text says nothing.
TEST(TextInEvent, AStringOrAnAbsenceSaysTheTextAnythingElseLeavesItToARead) {
    using Kind = scriva::TextReport::Kind;
    const struct {
        const char* name;
        const char* data;
        // An empty {} is the default report, neither Holds nor Gone: the event does not settle the
        // text. An empty string is different, as it is reported as Holds with "".
        scriva::TextReport said;
    } cases[] = {
        {"put", R"({"path":"/","data":{"text":"नमस्ते 😀","dicto_status":"connectCom"}})", {Kind::Holds, "नमस्ते 😀"}},
        {"put", R"({"path":"/","data":{"dicto_status":"connectCom"}})", {Kind::Gone, {}}},  // a record without one
        {"put", R"({"path":"/","data":null})", {Kind::Gone, {}}},
        {"put", R"({"path":"/text","data":"a"})", {Kind::Holds, "a"}},
        {"put", R"({"path":"/text","data":""})", {Kind::Holds, ""}},
        {"put", R"({"path":"/text","data":null})", {Kind::Gone, {}}},
        {"patch", R"({"path":"/","data":{"text":"b","connectionStatus":"Online"}})", {Kind::Holds, "b"}},
        {"patch", R"({"path":"/","data":{"text":null}})", {Kind::Gone, {}}},
        {"patch", R"({"path":"/","data":{"dicto_status":"HomePage"}})", {}},  // not named: unchanged
        {"put", R"({"path":"/text","data":42})", {}},
        {"put", R"({"path":"/","data":{"text":{"a":1}}})", {}},
        {"patch", R"({"path":"/text","data":{"a":"b"}})", {}},
        {"put", R"({"path":"/text/a","data":"b"})", {}},
        {"put", R"({"path":"/dicto_status","data":"connectCom"})", {}},
        {"keep-alive", "null", {}},
        {"put", "not json", {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(scriva::textInEvent({c.name, c.data}), c.said) << c.name << " " << c.data;
    }
}

}  // namespace
