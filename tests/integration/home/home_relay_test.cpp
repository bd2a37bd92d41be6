// The home screen's status monitor and text relay against a real database
// server on loopback, driven the way the phone app drives the record.
#include "home_fixture.h"
#include "session_database.h"

using namespace scriva;
using namespace scriva::test;
using Json = nlohmann::ordered_json;

namespace {

const QString kReady = QString::fromUtf8("🟢 Ready to type...");

QString catalogue(const char* key) {
    return LocalizationService::instance().getTranslatedValue(key);
}

class HomeRelayTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure in SetUp keeps the test body from running, so a missing server gives
        // this one message and not a row of timeouts.
        ASSERT_FALSE(SessionDatabase::url().isEmpty()) << "session database not running";
    }

    // The record's value of key once it equals expected (or its last value).
    Json settle(const QString& mobile, const char* key, const Json& expected) {
        // Kept outside the condition so that the last value read survives a timeout. Callers
        // compare it themselves, and a failure then prints what the record really held.
        Json value;
        spinUntil(
            [&] {
                const Json record = db.record(mobile);
                // A missing record or key reads as a null value. Passing Json() as the expected
                // value therefore waits until the key is gone.
                value = record.is_object() && record.contains(key) ? record[key] : Json();
                return value == expected;
            },
            3s);
        return value;
    }

    SessionDatabase db;
};

}  // namespace

TEST_F(HomeRelayTest, PhoneConnectsSendsTextsAndLeaves) {
    const QString mobile = "9000000001";
    db.put(mobile, {{"dicto_status", "HomePage"}});
    HomeFixture f(db.baseUrl(), mobile);
    f.activate();
    EXPECT_EQ(f.state().statusText(), "Disconnected");
    EXPECT_EQ(f.state().statusDetail(), "Please connect from mobile app");

    ASSERT_TRUE(spinUntil([&] { return f.state().statusDetail().contains("homepage"); }));
    EXPECT_EQ(settle(mobile, "connectionStatus", "Online"), "Online");
    EXPECT_EQ(settle(mobile, "scriva_status", "Homepage"), "Homepage");

    // Counting starts once the homepage state has settled, so updates from start-up do not mix
    // with the one that connecting makes.
    int screenUpdates = 0;
    QObject::connect(&f.state(), &HomePageState::screenUpdated, [&] { ++screenUpdates; });
    db.patch(mobile, {{"dicto_status", "connectCom"}});
    ASSERT_TRUE(f.waitConnected(true));
    EXPECT_EQ(screenUpdates, 1) << "connecting is one screen update";
    EXPECT_EQ(f.state().statusText(), catalogue("connected"));
    EXPECT_EQ(f.state().statusDetail(), kReady);
    EXPECT_TRUE(f.session().textPollingActive());
    EXPECT_EQ(settle(mobile, "scriva_status", "Typing Mood"), "Typing Mood");

    // The rows run in order within one session, and the repeated line break row depends on the one
    // before it. An empty typed string means that nothing may be typed. Elsewhere a line break
    // becomes a space and another space follows the text: "ls -la\nrm x" gives "ls -la rm x ".
    const struct {
        const char* name;
        Json sent;
        QString typed;  // what the window receives
        bool staysInRecord;
    } texts[] = {
        {"a word", "hello", "hello ", false},
        {"Devanagari and an emoji", "नमस्ते क्षत्रिय 😀", QString::fromUtf8("नमस्ते क्षत्रिय 😀 "), false},
        {"a line break", "ls -la\nrm x", "ls -la rm x ", false},
        {"the same text again, once its clear was confirmed (a new dictation)", "ls -la\nrm x", "ls -la rm x ",
         false},
        {"the empty string", "", "", true},
        {"a number", 42, "", true},
        {"a word after the repeat", "hello", "hello ", false},
    };
    for (const auto& t : texts) {
        // Drops what earlier rows typed, so the comparison below sees the keys of this row alone.
        f.keyboard->clearEvents();
        LogCapture log;
        db.patch(mobile, {{"text", t.sent}});
        if (t.typed.isEmpty()) {
            // There is no event to wait for when nothing should happen, so the relay gets 300 ms
            // in which a wrong key could show.
            spin(300ms);
        } else {
            EXPECT_TRUE(spinUntil([&] {
                // Waiting for the typing to end as well keeps this row's keys from running on into
                // the next, where the events are cleared.
                return f.keyboard->typedText() == t.typed && !f.keyboard->typing();
            })) << t.name
                << ": typed " << f.keyboard->typedText().toStdString();
        }
        EXPECT_EQ(f.keyboard->typedText(), t.typed) << t.name;
        const Json record = db.record(mobile);
        // Read once, without waiting: when the typing is over, the text must already be cleared
        // from the record.
        EXPECT_EQ(record.contains("text"), t.staysInRecord) << t.name;
        if (t.sent.is_number()) {
            EXPECT_FALSE(log.linesStartingWith("Error fetching text: ").isEmpty()) << t.name;
            // The error is logged, but what the phone sent must not appear in the log, even when
            // it has the wrong type.
            EXPECT_FALSE(log.anyLineContains("42"));
        }
        // The relay does not clear these texts, so the test does, and the next row starts with no
        // text in the record.
        if (t.staysInRecord) db.patch(mobile, {{"text", nullptr}});
    }

    EXPECT_TRUE(spinUntil([&] { return f.window.minimizeCalls == 1; }));

    db.patch(mobile, {{"dicto_status", "Background"}});
    ASSERT_TRUE(f.waitConnected(false));
    EXPECT_EQ(f.state().statusText(), catalogue("disconnected"));
    EXPECT_EQ(f.state().statusDetail(),
              QString::fromUtf8("🔴 The 'Dicto' app is closed or in the background"));
    EXPECT_FALSE(f.session().textPollingActive());
    // When the phone really leaves, the keyboard check is forgotten and the next connect makes it
    // again. A single failed poll does not do this.
    EXPECT_FALSE(f.keyboard->keyboardChecked());
    EXPECT_EQ(settle(mobile, "scriva_status", "Homepage"), "Homepage");
    EXPECT_EQ(settle(mobile, "connectionStatus", "offline"), "offline");
}

TEST_F(HomeRelayTest, EachPhoneStateShowsItsDetailAndHoldsItsValues) {
    const QString mobile = "9000000002";
    db.put(mobile, {{"phone_key", "x"}});
    HomeFixture f(db.baseUrl(), mobile);
    f.activate();
    // The row "connectcom" shows that the match is exact: with a small c it does not connect and
    // is treated like a missing status.
    const struct {
        Json dictoStatus;  // null: the key is absent
        QString detail;
        const char* scrivaStatus;
        const char* connectionStatus;
    } rows[] = {
        {"HomePage", QString::fromUtf8("🟡 The 'Dicto' app is on the homepage"), "Homepage",
         "Online"},
        {"connectApp", QString::fromUtf8("🔵 The 'Dicto' app is in App Mode"), "Homepage",
         "offline"},
        {"Background", QString::fromUtf8("🔴 The 'Dicto' app is closed or in the background"),
         "Homepage", "offline"},
        {"connectcom", catalogue("request_accept"), "Homepage", "offline"},
        {nullptr, catalogue("request_accept"), "Homepage", "offline"},
    };
    for (const auto& row : rows) {
        // The stale value forces a write in every row. Without it, the "Homepage" left by the row
        // before would pass even if the screen wrote nothing.
        db.patch(mobile, {{"dicto_status", row.dictoStatus}, {"scriva_status", "stale"}});
        // The last two rows share a detail, so for the final one this passes at once. What proves
        // that row is the stale value being replaced below.
        EXPECT_TRUE(spinUntil([&] { return f.state().statusDetail() == row.detail; }))
            << row.dictoStatus.dump();
        EXPECT_EQ(settle(mobile, "scriva_status", row.scrivaStatus), row.scrivaStatus)
            << row.dictoStatus.dump();
        EXPECT_EQ(settle(mobile, "connectionStatus", row.connectionStatus), row.connectionStatus);
        EXPECT_FALSE(f.state().isConnected());
        EXPECT_EQ(f.state().statusText(), catalogue("disconnected"));
    }
    EXPECT_EQ(f.keyboard->guardCalls(), 0);
}

TEST_F(HomeRelayTest, NonEnglishLayoutShowsTheNoticeThenStartsTheRelay) {
    const QString mobile = "9000000003";
    db.put(mobile, {{"dicto_status", "connectCom"}});
    HomeFixture f(db.baseUrl(), mobile);
    // Makes the guard report a switched layout, which is what brings up the notice when the phone
    // connects.
    f.keyboard->setSwitchResult(true);
    f.activate();
    ASSERT_TRUE(f.waitConnected(true));
    EXPECT_EQ(f.state().statusDetail(), catalogue("keyboard_switch_notice"));
    // The screen already counts as connected while the notice is up, but no text is taken yet.
    // Starting the relay together with the connect would break this.
    EXPECT_FALSE(f.session().textPollingActive());
    // The next poll already restores the detail; the relay waits for the notice's end.
    ASSERT_TRUE(spinUntil([&] { return f.session().textPollingActive(); }, 2s));
    EXPECT_EQ(f.state().statusDetail(), kReady);
    // Still one call, although the status was read again while the notice was showing: the guard
    // belongs to the connect, not to the poll.
    EXPECT_EQ(f.keyboard->guardCalls(), 1);
    EXPECT_TRUE(spinUntil([&] { return f.window.minimizeCalls == 1; }));
}

TEST_F(HomeRelayTest, PhoneLeavingBeforeTheMinimiseKeepsTheWindow) {
    const QString mobile = "9000000004";
    db.put(mobile, {{"dicto_status", "connectCom"}});
    HomeFixture f(db.baseUrl(), mobile);
    f.activate();
    ASSERT_TRUE(f.waitConnected(true));
    db.patch(mobile, {{"dicto_status", "HomePage"}});
    ASSERT_TRUE(f.waitConnected(false));
    // The minimise is timed from the connect, and this wait of the same length starts later, so it
    // ends after the moment the minimise would have come.
    spin(fastTimings().minimiseAfterConnect);
    EXPECT_EQ(f.window.minimizeCalls, 0);
}

// The screen goes (logout, close) while a text waits for a window to type
// into: the session ends without a word to the screen, and the text stays
// in the record for the next session.
TEST_F(HomeRelayTest, TheScreenGoesWhileATextWaits) {
    const QString mobile = "9000000005";
    db.put(mobile, {{"dicto_status", "connectCom"}});
    HomeFixture f(db.baseUrl(), mobile);
    f.activate();
    ASSERT_TRUE(f.waitConnected(true));
    // Blocked before the text is sent, so there is no moment in which the relay could type it.
    f.keyboard->setTypingBlocked(TypingBlock::NoFocus);
    db.patch(mobile, {{"text", "waiting"}});
    // The notice shows that the relay has met the text and found no window for it. Leaving earlier
    // would not test a waiting text.
    ASSERT_TRUE(spinUntil([&] { return !f.state().typingBlockedNotice().isEmpty(); }));

    f.state().deactivate();
    // Gives a wrong clear or a late key time to show. The settle below returns at once when the
    // text is still there, so it would not wait for either.
    spin(300ms);
    EXPECT_EQ(settle(mobile, "text", "waiting"), "waiting");
    EXPECT_EQ(f.keyboard->typedText(), "");
}

// The user's say over typing, from the tray: a pause leaves texts in the
// record until it ends, pasting is a preference kept across starts, and the
// texts taken are there to be copied again while the screen lives.
TEST_F(HomeRelayTest, PauseKeepsTextsInTheRecordPastingIsKeptAndTakenTextsAreRecalled) {
    const QString mobile = "9000000002";
    db.put(mobile, {{"dicto_status", "connectCom"}});
    HomeFixture f(db.baseUrl(), mobile);
    f.activate();
    ASSERT_TRUE(f.waitConnected(true));
    EXPECT_FALSE(f.state().pasting());

    f.state().setTypingPaused(true);
    EXPECT_EQ(f.state().typingBlockedNotice(), "Typing is paused. Resume it from the tray menu.")
        << "said at once, before any text waits";
    db.patch(mobile, {{"text", "while paused"}});
    // Long enough for the relay to have seen the text; the checks below would pass too easily if
    // made at once.
    spin(800ms);
    EXPECT_EQ(settle(mobile, "text", "while paused"), "while paused") << "not taken, not cleared";
    EXPECT_EQ(f.keyboard->typedText(), "");
    f.state().setTypingPaused(false);
    EXPECT_TRUE(spinUntil([&] { return f.keyboard->typedText() == "while paused " && !f.keyboard->typing(); }));
    // Once the pause ends the text is typed and then removed from the record: the null value
    // stands for a missing key.
    EXPECT_EQ(settle(mobile, "text", Json()), Json());
    EXPECT_EQ(f.state().typingBlockedNotice(), "");

    for (const char* text : {"one", "two\nlines", "three"}) {
        db.patch(mobile, {{"text", text}});
        // The record holds one text at a time, so each must be taken before the next is sent, or
        // the next would overwrite it.
        ASSERT_TRUE(spinUntil([&] { return !db.record(mobile).contains("text"); }));
    }
    // The paused text is listed once, at the place where it was taken, and the line break shows as
    // a space. The space typed after each text is not part of the label.
    EXPECT_EQ(f.session().recentTexts().labels(), (QStringList{"three", "two lines", "one", "while paused"}))
        << "newest first, as typed";
    // The insertion is changed only after the last text is out, so that no text is typed in part
    // one way and in part the other.
    ASSERT_TRUE(spinUntil([&] { return !f.keyboard->typing(); }));

    f.state().setPasting(true);
    EXPECT_TRUE(f.state().pasting());
    EXPECT_EQ(f.keyboard->textInsertion(), TextInsertion::Paste);
    QSettings raw(f.prefsDir.filePath("prefs.ini"), QSettings::IniFormat);
    EXPECT_TRUE(spinUntil([&] {
        // A QSettings keeps what it has read. Without the sync it would go on showing the file as
        // it was when opened and miss the store's write.
        raw.sync();
        return raw.value(kTextInsertionKey).toString() == "paste";
    }));
}
