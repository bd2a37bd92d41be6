// The session link against a real database server on loopback.
#include "log_capture.h"
#include "run_task.h"
#include "session_database.h"
#include "session_link.h"

#include <QNetworkAccessManager>
#include <gtest/gtest.h>

using namespace scriva;
using scriva::test::run;
using Json = nlohmann::ordered_json;

namespace {

// Key order is the server's business: compare as unordered objects.
nlohmann::json unordered(const Json& value) { return nlohmann::json::parse(value.dump()); }
// For expected records written as literals: parsing also drops the line breaks and spaces inside
// the raw string.
nlohmann::json unordered(const char* text) { return nlohmann::json::parse(text); }

// Puts one known record in the database before each test. The key phone_key is there to show that
// the link's writes leave keys alone that are not theirs.
class SessionDatabaseTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure in SetUp makes GoogleTest skip the test body, so nothing runs against an
        // empty address.
        ASSERT_FALSE(test::SessionDatabase::url().isEmpty()) << "the session database fixture is not running";
        db.put(kMobile, {{"dicto_status", "HomePage"}, {"phone_key", "kept"}});
    }

    static constexpr char kMobile[] = "9876500001";
    test::SessionDatabase db;
    QNetworkAccessManager network;
    // Members are initialised in the order of declaration, and this one uses both the database's
    // address and the network, so it has to come after them.
    SessionLink link{&network, db.baseUrl()};
};

}  // namespace

TEST_F(SessionDatabaseTest, LoginLookupTellsRegisteredFromUnknown) {
    EXPECT_EQ(run(link.lookupLogin(kMobile)), LoginLookup::Registered);
    EXPECT_EQ(run(link.lookupLogin("9876500999")), LoginLookup::NotRegistered);
}

// The whole record is compared, so a key lost or added by the write fails the test as much as a
// wrong value does.
TEST_F(SessionDatabaseTest, LoginStatusWriteSetsItsKeysAndLeavesThePhones) {
    ASSERT_TRUE(run(link.updateStatusForLogin(kMobile)));
    EXPECT_EQ(unordered(db.record(kMobile)), unordered(R"({"Win_Status":"Windows","connectionStatus":"offline",
        "dicto_status":"HomePage","phone_key":"kept","scriva_status":"LoginPage"})"));
}

TEST_F(SessionDatabaseTest, StatusWriteTouchesOnlyTheKeysGiven) {
    db.patch(kMobile, {{"scriva_status", "Typing Mood"}, {"connectionStatus", "Online"}});
    // Without the third argument scriva_status must not be written at all, so "Typing Mood"
    // survives; the second call passes it and replaces the value with "Homepage".
    ASSERT_TRUE(run(link.updateServerStatus(kMobile, "offline")));
    Json record = db.record(kMobile);
    EXPECT_EQ(record["connectionStatus"], "offline");
    EXPECT_EQ(record["scriva_status"], "Typing Mood");

    ASSERT_TRUE(run(link.updateServerStatus(kMobile, "Online", QString("Homepage"))));
    record = db.record(kMobile);
    EXPECT_EQ(record["connectionStatus"], "Online");
    EXPECT_EQ(record["scriva_status"], "Homepage");
    EXPECT_EQ(record["dicto_status"], "HomePage");
}

// A poll has three results: failed, a status, or neither. A number without a record gives the last
// one, so it is not mistaken for an error.
TEST_F(SessionDatabaseTest, StatusPollReadsTheRecordAndNothingForAMissingOne) {
    db.patch(kMobile, {{"scriva_status", "Homepage"}});
    const StatusPoll poll = run(link.fetchStatus(kMobile));
    ASSERT_FALSE(poll.failed);
    ASSERT_TRUE(poll.status);
    EXPECT_EQ(poll.status->dictoStatus, QString("HomePage"));
    EXPECT_EQ(poll.status->scrivaStatus, QString("Homepage"));
    // The record has no such key, which must read as no value rather than as an empty string.
    EXPECT_EQ(poll.status->connectionStatus, std::nullopt);

    const StatusPoll missing = run(link.fetchStatus("9876500998"));
    EXPECT_FALSE(missing.failed);
    EXPECT_FALSE(missing.status);
}

TEST_F(SessionDatabaseTest, TextArrivesIntactAndTheClearRemovesOnlyIt) {
    // The emoji lies outside the basic plane, so it takes four bytes in UTF-8 and two QChars in
    // the QString; the rest takes several bytes a letter.
    const QString dictated = QString::fromUtf8("नमस्ते दुनिया 😀 क्षत्रिय");
    db.patch(kMobile, {{"text", dictated.toStdString()}, {"scriva_status", "Typing Mood"}});
    const TextPoll poll = run(link.fetchText(kMobile));
    ASSERT_FALSE(poll.failed);
    EXPECT_EQ(poll.text, dictated);

    ASSERT_TRUE(run(link.clearText(kMobile)));
    EXPECT_EQ(unordered(db.record(kMobile)), unordered(R"({"dicto_status":"HomePage","phone_key":"kept",
        "scriva_status":"Typing Mood"})"));
    // With the key gone, the next poll succeeds without a text, so the same dictation is not
    // delivered twice.
    const TextPoll after = run(link.fetchText(kMobile));
    EXPECT_FALSE(after.failed);
    EXPECT_EQ(after.text, std::nullopt);
}

TEST_F(SessionDatabaseTest, TextOfTheWrongTypeFailsAndStaysInTheRecord) {
    // A number and an object are both valid JSON but not text. Each must count as a failure, not
    // as an absent text, and the poll must not remove it.
    for (const Json& value : {Json(42), Json({{"a", "b"}})}) {
        db.patch(kMobile, {{"text", value}});
        // Created anew for each value, so the expected count is 1 both times and not 2 on the
        // second pass.
        test::LogCapture log;
        const TextPoll poll = run(link.fetchText(kMobile));
        EXPECT_TRUE(poll.failed);
        EXPECT_EQ(log.linesStartingWith("Error fetching text: ").size(), 1) << log.lines().join('\n').toStdString();
        EXPECT_EQ(db.record(kMobile)["text"], value);
    }
}
