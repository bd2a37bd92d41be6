// The session link against a scripted server: exact requests, and what a real
// database server will not do (errors, stalls, resets, odd types, charsets).
#include <gtest/gtest.h>

#include <QNetworkAccessManager>

#include "log_capture.h"
#include "run_task.h"
#include "scripted_http_server.h"
#include "session_link.h"

using namespace scriva;
using namespace std::chrono_literals;
using scriva::test::LogCapture;
using scriva::test::run;
using scriva::test::ScriptedReply;

namespace {

// Ten digits, as the link demands: a number of another length is refused before any request
// leaves, and the server would have nothing to record.
constexpr char kMobile[] = "9876500002";

// The order of the members matters. The link takes its address from the server and a pointer to
// the network manager, so both are built before it and, in reverse order, destroyed after it.
class SessionFaultsTest : public ::testing::Test {
protected:
    test::ScriptedHttpServer server;
    QNetworkAccessManager network;
    // The slash added to the base address must not show up in the requests: the paths expected
    // below still begin with a single "/sessions". The 1500 ms is what ends a read or write when
    // the server stalls.
    SessionLink link{&network, server.baseUrl() + "/", 1500ms};

    // The reply is captured by value and given to each request until the next call replaces it.
    // Requests already recorded stay, so a test that counts them counts from its own start.
    void answerWith(ScriptedReply reply) {
        server.setScript([reply](const test::RecordedRequest&) { return reply; });
    }
};

// A gateway's page, whatever status it comes with: never the database's answer.
ScriptedReply blockPage(int status) {
    ScriptedReply reply = ScriptedReply::withType("text/html", "<html><body>Blocked by policy</body></html>");
    reply.status = status;
    return reply;
}

}  // namespace

// Each call runs to its end before the next starts, so request i belongs to row i of the table.
// The bodies are compared byte for byte: a space or another order of keys would fail.
TEST_F(SessionFaultsTest, RequestsAreExactCompactUtf8WithOnlyTheTextConditionAsOwnHeaders) {
    answerWith(ScriptedReply::json("{}"));
    run(link.updateStatusForLogin(kMobile));
    run(link.updateServerStatus(kMobile, "Online", QString("Typing Mood")));
    run(link.updateServerStatus(kMobile, "offline"));
    run(link.clearText(kMobile));
    run(link.fetchStatus(kMobile));
    run(link.fetchText(kMobile));
    run(link.clearTextIfUnchanged(kMobile, "\"etag-1\""));

    const struct {
        QByteArray method;
        QByteArray path;
        QByteArray body;
        // Written in lower case, because it is compared with the lower-cased name of each header
        // received.
        QPair<QByteArray, QByteArray> ownHeader;  // the one header of ours, if any
    } expected[] = {
        {"PATCH",
         "/sessions/9876500002.json",
         R"({"scriva_status":"LoginPage","connectionStatus":"offline","Win_Status":"Windows"})",
         {}},
        {"PATCH",
         "/sessions/9876500002.json",
         R"({"scriva_status":"Typing Mood","connectionStatus":"Online"})",
         {}},
        {"PATCH", "/sessions/9876500002.json", R"({"connectionStatus":"offline"})", {}},
        {"PATCH", "/sessions/9876500002.json", R"({"text":null})", {}},
        {"GET", "/sessions/9876500002.json", "", {}},
        {"GET", "/sessions/9876500002/text.json", "", {"x-firebase-etag", "true"}},
        {"PUT", "/sessions/9876500002/text.json", "null", {"if-match", "\"etag-1\""}},
    };
    // What the HTTP client adds by itself. A header that is neither here nor the row's own one
    // fails the test, so a new header sent by the link has to be entered in the table.
    const QList<QByteArray> clientHeaders = {"host",       "content-type",    "content-length",
                                             "connection", "accept-encoding", "accept-language",
                                             "user-agent"};
    // Has to stop the test on a mismatch, since the loop indexes the recorded requests by the
    // table's length.
    ASSERT_EQ(server.requests().size(), std::size(expected));
    for (size_t i = 0; i < std::size(expected); ++i) {
        const auto& request = server.requests()[i];
        EXPECT_EQ(request.method, expected[i].method) << i;
        EXPECT_EQ(request.path, expected[i].path) << i;
        EXPECT_EQ(request.body, expected[i].body) << i;
        if (!request.body.isEmpty()) {
            EXPECT_EQ(request.header("Content-Type"), "text/plain; charset=utf-8");
        }
        for (const auto& header : request.headers) {
            const QByteArray name = header.first.toLower();
            if (name == expected[i].ownHeader.first) {
                EXPECT_EQ(header.second, expected[i].ownHeader.second) << i;
            } else {
                EXPECT_TRUE(clientHeaders.contains(name)) << i << ": " << header.first.constData();
            }
        }
        // The loop above judges only headers that did arrive; one left out would pass it
        // unnoticed, so its presence is checked apart.
        if (!expected[i].ownHeader.first.isEmpty()) {
            EXPECT_FALSE(request.header(expected[i].ownHeader.first).isEmpty()) << i;
        }
    }
}

// A 412 says that the ETag sent no longer matches, so the text was replaced since it was read.
// That is an outcome of its own and no error: nothing is cleared and nothing logged. A 500 or a
// lost connection is a failure and leaves one line.
TEST_F(SessionFaultsTest, ConditionalClearOutcomes) {
    const struct {
        ScriptedReply reply;
        TextClear outcome;
        bool logged;
    } rows[] = {
        {ScriptedReply::json("null"), TextClear::Cleared, false},
        {ScriptedReply::json(R"("newer text")", 412), TextClear::Changed, false},
        {ScriptedReply::json(R"({"error":"x"})", 500), TextClear::Failed, true},
        {ScriptedReply::reset(), TextClear::Failed, true},
    };
    for (const auto& row : rows) {
        answerWith(row.reply);
        // A new capture for each row, so that the count below holds this row's lines alone.
        LogCapture log;
        EXPECT_EQ(run(link.clearTextIfUnchanged(kMobile, "e")), row.outcome) << row.reply.status;
        EXPECT_EQ(log.linesStartingWith("Error fetching text: ").size(), row.logged ? 1 : 0)
            << row.reply.status;
        // The 412 answer carries the newer text in its body, and what a user dictated must not get
        // into the log.
        EXPECT_FALSE(log.anyLineContains("newer text"));
    }
}

TEST_F(SessionFaultsTest, TextPollCarriesTheEtagOfWhatItRead) {
    ScriptedReply reply = ScriptedReply::json(R"("नमस्ते")");
    answerWith(reply);
    EXPECT_TRUE(run(link.fetchText(kMobile)).etag.isEmpty()) << "no ETag header, none read";
    server.setScript([](const test::RecordedRequest&) {
        ScriptedReply r = ScriptedReply::json("null");
        r.headers.append({QByteArray("ETag"), QByteArray("\"abc=\"")});
        return r;
    });
    const TextPoll none = run(link.fetchText(kMobile));
    EXPECT_FALSE(none.failed);
    EXPECT_FALSE(none.text.has_value());
    // The quotes belong to the ETag and are kept: clearTextIfUnchanged sends the value back in
    // If-Match just as it was given.
    EXPECT_EQ(none.etag, "\"abc=\"") << "an absent text has an ETag too";
}

// Failed means that no usable answer came, not that the status was bad. The 500 with a JSON body
// counts as a poll without a record, while the 403 with an HTML page is a failure. A value of the
// wrong type fails too, even with status 200.
TEST_F(SessionFaultsTest, StatusPollOutcomes) {
    const struct {
        const char* name;
        ScriptedReply reply;
        bool failed;
        std::optional<QString> dictoStatus;  // when a record is carried
    } cases[] = {
        {"record", ScriptedReply::json(R"({"dicto_status":"connectCom"})"), false,
         QString("connectCom")},
        {"no dicto_status", ScriptedReply::json(R"({"text":"x"})"), false, std::nullopt},
        {"no record", ScriptedReply::json("null"), false, std::nullopt},
        {"status 500", ScriptedReply::json(R"({"dicto_status":"connectCom"})", 500), false,
         std::nullopt},
        {"not JSON", ScriptedReply::json("<html>busy</html>"), true, std::nullopt},
        {"a gateway's page, 403", blockPage(403), true, std::nullopt},
        {"dicto_status as a number", ScriptedReply::json(R"({"dicto_status":7})"), true,
         std::nullopt},
        {"record as a string", ScriptedReply::json(R"("connectCom")"), true, std::nullopt},
        {"reset", ScriptedReply::reset(), true, std::nullopt},
        {"stall", ScriptedReply::stall(), true, std::nullopt},
    };
    for (const auto& c : cases) {
        answerWith(c.reply);
        LogCapture log;
        const StatusPoll poll = run(link.fetchStatus(kMobile));
        EXPECT_EQ(poll.failed, c.failed) << c.name;
        EXPECT_EQ(log.linesStartingWith("Error checking dicto_status: ").size(), c.failed ? 1 : 0)
            << c.name;
        // Together with the count above, this rules out any further line beside the expected one,
        // and any line at all for a poll that did not fail.
        EXPECT_EQ(log.lines().size(), c.failed ? 1 : 0)
            << c.name << ": " << log.lines().join('|').toStdString();
        // Picks the rows that carry a record. The row {"text":"x"} passes: there is a status, but
        // its dictoStatus is empty. The rows "null" and "status 500" go to the other branch, where
        // there is no status at all.
        if (!c.failed && c.reply.status == 200 && c.reply.body != "null") {
            ASSERT_TRUE(poll.status) << c.name;
            EXPECT_EQ(poll.status->dictoStatus, c.dictoStatus) << c.name;
        } else {
            EXPECT_FALSE(poll.status) << c.name;
        }
        EXPECT_FALSE(log.anyLineContains(kMobile)) << c.name;
        EXPECT_FALSE(log.anyLineContains("Blocked")) << c.name << ": a gateway's page is not logged";
        EXPECT_FALSE(poll.untrustedCertificate) << c.name;
    }
}

// A certificate this computer does not trust fails the read, and says so.
TEST_F(SessionFaultsTest, StatusPollTellsAnUntrustedCertificate) {
    test::UntrustedTlsServer tls;
    ASSERT_FALSE(tls.baseUrl().isEmpty()) << tls.error().toStdString();
    // A link of its own, with a longer deadline than the fixture's, so that the handshake has time
    // to fail by itself; the line checked below must name the handshake as the cause.
    SessionLink secure(&network, tls.baseUrl(), 5s);
    LogCapture log;
    const StatusPoll poll = run(secure.fetchStatus(kMobile));
    EXPECT_TRUE(poll.failed);
    EXPECT_TRUE(poll.untrustedCertificate);
    EXPECT_EQ(log.linesStartingWith("Error checking dicto_status: TLS handshake failed").size(), 1)
        << log.lines().join('|').toStdString();
    EXPECT_FALSE(log.anyLineContains("127.0.0.1"));
}

// The byte E9 is é in Latin-1 but not valid UTF-8 on its own, so the two café rows pass only if
// the body is decoded as Latin-1. A 404 means no text and is no failure, though its body is a
// valid JSON string; a number or an object in place of the string is one.
TEST_F(SessionFaultsTest, TextPollOutcomesAndCharsets) {
    const QString devanagari = QString::fromUtf8("नमस्ते");
    const struct {
        const char* name;
        ScriptedReply reply;
        bool failed;
        std::optional<QString> text;
    } cases[] = {
        {"json without charset is UTF-8", ScriptedReply::withType("application/json", "\"नमस्ते\""),
         false, devanagari},
        {"named UTF-8", ScriptedReply::withType("application/json; charset=utf-8", "\"नमस्ते\""),
         false, devanagari},
        {"named Latin-1",
         ScriptedReply::withType("application/json; charset=iso-8859-1", "\"caf\xe9\""), false,
         QString::fromUtf8("café")},
        {"unknown charset is Latin-1",
         ScriptedReply::withType("application/json; charset=klingon", "\"caf\xe9\""), false,
         QString::fromUtf8("café")},
        {"no text", ScriptedReply::json("null"), false, std::nullopt},
        {"status 404", ScriptedReply::json("\"x\"", 404), false, std::nullopt},
        {"a number", ScriptedReply::json("12"), true, std::nullopt},
        {"an object", ScriptedReply::json(R"({"t":"x"})"), true, std::nullopt},
        {"not JSON", ScriptedReply::json("hello"), true, std::nullopt},
        {"a gateway's page, 200", blockPage(200), true, std::nullopt},
        {"a gateway's page, 403", blockPage(403), true, std::nullopt},
        {"reset", ScriptedReply::reset(), true, std::nullopt},
    };
    for (const auto& c : cases) {
        answerWith(c.reply);
        LogCapture log;
        const TextPoll poll = run(link.fetchText(kMobile));
        EXPECT_EQ(poll.failed, c.failed) << c.name;
        EXPECT_EQ(poll.text, c.text) << c.name;
        EXPECT_EQ(log.linesStartingWith("Error fetching text: ").size(), c.failed ? 1 : 0)
            << c.name;
        EXPECT_FALSE(log.anyLineContains("Blocked")) << c.name << ": a gateway's page is not logged";
    }
}

// A write is done once the server answers, even with a 500; only a reset or a stall makes it
// false.
TEST_F(SessionFaultsTest, WritesCountAnyAnswerAsDoneAndLogOnlyFailures) {
    const struct {
        ScriptedReply reply;
        bool sent;
    } cases[] = {
        {ScriptedReply::json("{}"), true},
        {ScriptedReply::json("oops", 500), true},
        {ScriptedReply::reset(), false},
        {ScriptedReply::stall(), false},
    };
    for (const auto& c : cases) {
        answerWith(c.reply);
        LogCapture log;
        EXPECT_EQ(run(link.updateStatusForLogin(kMobile)), c.sent);
        EXPECT_EQ(run(link.updateServerStatus(kMobile, "offline", QString("Homepage"))), c.sent);
        EXPECT_EQ(run(link.clearText(kMobile)), c.sent);
        // Each of the three writes logs under its own prefix, hence one line for each and not
        // three. Clearing the text shares its prefix with reading it.
        const int expectedLines = c.sent ? 0 : 1;
        EXPECT_EQ(log.linesStartingWith("Update status error: ").size(), expectedLines);
        EXPECT_EQ(log.linesStartingWith("Update server status error: ").size(), expectedLines);
        EXPECT_EQ(log.linesStartingWith("Error fetching text: ").size(), expectedLines);
    }
}

// An answer settles the lookup, so the 401 gives NotRegistered like an empty record. NetworkError
// is kept for the rows where no answer came.
TEST_F(SessionFaultsTest, LoginLookupOutcomes) {
    const struct {
        ScriptedReply reply;
        LoginLookup expected;
    } cases[] = {
        {ScriptedReply::json(R"({"dicto_status":"HomePage"})"), LoginLookup::Registered},
        {ScriptedReply::json("null"), LoginLookup::NotRegistered},
        {ScriptedReply::json(R"({"error":"Permission denied"})", 401), LoginLookup::NotRegistered},
        {ScriptedReply::reset(), LoginLookup::NetworkError},
        {ScriptedReply::stall(), LoginLookup::NetworkError},
    };
    for (const auto& c : cases) {
        answerWith(c.reply);
        EXPECT_EQ(run(link.lookupLogin(kMobile)), c.expected);
    }
}

TEST_F(SessionFaultsTest, NumbersThatAreNotTenDigitsAreNeverSent) {
    // The server would confirm any number it was asked about, so NotRegistered below can come only
    // from the link's own check.
    answerWith(ScriptedReply::json(R"({"dicto_status":"HomePage"})"));
    // The first entry is exactly ten characters long, so a check of the length alone would let it
    // into the path of the address. The last has eleven digits, one too many.
    for (const char* bad : {"12345/../x", "123", "", "98765432101"}) {
        EXPECT_EQ(run(link.lookupLogin(bad)), LoginLookup::NotRegistered);
        EXPECT_FALSE(run(link.updateServerStatus(bad, "offline")));
        EXPECT_TRUE(run(link.fetchStatus(bad)).failed);
        EXPECT_TRUE(run(link.fetchText(bad)).failed);
    }
    EXPECT_TRUE(server.requests().empty());
}

TEST_F(SessionFaultsTest, StalledServerCannotMakeRequestsPileUp) {
    answerWith(ScriptedReply::stall());
    // With a poll every 50 ms and a deadline of 300 ms, about six requests are open at a time, and
    // some twenty are started within the second.
    SessionLink quick(&network, server.baseUrl(), 300ms);
    // Polls every 50 ms for a second, like the relay's timer on a dead line.
    int started = 0, finished = 0;
    std::vector<QCoro::Task<>> polls;
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 1000) {
        ++started;
        // Not waited for here, so that the polls overlap. The continuation counts each one as it
        // ends, and each must end as failed.
        polls.push_back(quick.fetchText(kMobile).then([&finished](TextPoll poll) {
            EXPECT_TRUE(poll.failed);
            ++finished;
        }));
        // Runs the event loop while it waits; without that, no request would be sent and no
        // deadline would fire between two polls.
        test::spin(50ms);
    }
    // Every request ends within its deadline, and its connection goes with it.
    EXPECT_TRUE(test::spinUntil([&] { return finished == started; }, 2s))
        << finished << " of " << started;
    // Checked apart from the count of finished polls: a request can be over for its caller while
    // its socket stays open, and such sockets would add up on a dead line.
    EXPECT_TRUE(test::spinUntil([&] { return server.openConnections() == 0; }, 2s));
}
