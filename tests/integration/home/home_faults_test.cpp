// The home screen against a scripted server: request counts, slow answers,
// overlapping status checks, failed polls, network changes, teardown, logout
// and close.
#include "home_fixture.h"
#include "qt_printers.h"
#include "scripted_http_server.h"

using namespace scriva;
using namespace scriva::test;

namespace {

constexpr char kMobile[] = "9000000100";
const QByteArray kRecordPath = "/sessions/9000000100.json";
// The script tells a text GET from a record GET by this path alone: a GET for another path counts
// as a record read. The number in it has to stay the same as kMobile, or text polls would be
// answered with the record and counted in recordGets.
const QByteArray kTextPath = "/sessions/9000000100/text.json";

QString catalogue(const char* key) {
    return LocalizationService::instance().getTranslatedValue(key);
}

// A record server whose record the test sets; text GETs answer the text
// until a clear arrives. Counts what it receives. It does not stream: asked
// for the record's event stream, it answers with the record, as a server
// without streaming would.
class RecordServer {
public:
    // The script captures this and looks at the fields when a request arrives, so a test can
    // change the record, the text or a delay while the screen is running and the next request gets
    // the new value.
    RecordServer() {
        server.setScript([this](const RecordedRequest& r) {
            // Tested before the method and the path, so a stream request raises streamAsks and
            // leaves recordGets to the ordinary reads.
            if (r.header("Accept") == "text/event-stream") {
                ++streamAsks;
                return ScriptedReply::json(record);
            }
            if (r.method == "PATCH") {
                // A patch is noted but not merged into the record. A screen that wants other
                // values than the record holds therefore keeps finding a difference; a test that
                // wants the write to take effect has to set the record itself.
                patches << r.body;
                if (r.body == R"({"text":null})") text = "null";
                return ScriptedReply::json("{}");
            }
            if (r.path == kTextPath) {
                ++textGets;
                ScriptedReply reply = ScriptedReply::json(text);
                reply.delayMs = textDelayMs;
                return reply;
            }
            // Counted when the request arrives, not when a delayed answer goes out, so a test can
            // see that a read is under way before its result exists.
            ++recordGets;
            if (failNextRecordGet) {
                // Cleared before the bad answer is returned, so exactly one read fails and the
                // next gets the real record. The failed read is still counted.
                failNextRecordGet = false;
                return ScriptedReply::json("{");  // not JSON: the poll fails
            }
            ScriptedReply reply = ScriptedReply::json(record);
            reply.delayMs = recordDelayMs;
            return reply;
        });
    }
    ScriptedHttpServer server;
    QByteArray record = "null";
    QByteArray text = "null";
    int textDelayMs = 0;
    int recordDelayMs = 0;
    bool failNextRecordGet = false;
    int recordGets = 0;
    int textGets = 0;
    int streamAsks = 0;
    QList<QByteArray> patches;
};

}  // namespace

TEST(HomeFaults, WriteBackOnlyWhenTheRecordDiffers) {
    RecordServer rs;
    rs.record =
        R"({"dicto_status":"HomePage","scriva_status":"Homepage","connectionStatus":"Online"})";
    HomeFixture f(rs.server.baseUrl(), kMobile);
    f.activate();
    // The third read is awaited because a write can only follow an answer: by then the earlier
    // answers have had time to cause one.
    ASSERT_TRUE(spinUntil([&] { return rs.recordGets >= 3; }));
    EXPECT_TRUE(rs.patches.isEmpty()) << rs.patches.join(' ').toStdString();

    // App Mode holds "offline": every poll writes until the record takes it.
    rs.record =
        R"({"dicto_status":"connectApp","scriva_status":"Homepage","connectionStatus":"Online"})";
    ASSERT_TRUE(spinUntil([&] { return !rs.patches.isEmpty(); }));
    // Only connectionStatus differs from the record here, yet both values are written together.
    // Just the first patch is compared, since the record stays as it is and more writes may
    // follow.
    EXPECT_EQ(rs.patches.first(), R"({"scriva_status":"Homepage","connectionStatus":"offline"})");
}

TEST(HomeFaults, WithoutAStreamThePollsRunAsBeforeAndAskedForPollingNoStreamIsAsked) {
    // Both runs must relay the same way. They differ in two expectations: whether a stream was
    // asked for, and whether the fallback to polling was logged.
    for (const Transport transport : {Transport::Stream, Transport::Poll}) {
        const bool streamAsked = transport == Transport::Stream;
        SCOPED_TRACE(streamAsked ? "a server that does not stream" : "\"transport\": \"poll\"");
        RecordServer rs;
        rs.record = R"({"dicto_status":"connectCom","scriva_status":"Typing Mood","connectionStatus":"Online"})";
        // Made before the fixture, because the fallback line can be logged as soon as the screen
        // is activated.
        LogCapture log;
        HomeFixture f(rs.server.baseUrl(), kMobile, fastTimings(), 2, transport);
        f.activate();
        ASSERT_TRUE(f.waitConnected(true));
        // Status every 150 ms and text every 40 ms, as the polls always ran.
        ASSERT_TRUE(spinUntil([&] { return rs.recordGets >= 4 && rs.textGets >= 10; }));
        EXPECT_TRUE(f.session().relay()->periodicPollRunning());
        rs.text = R"("नमस्ते")";
        // The relay types a space after the text, so the expected string is one character longer
        // than what the server sent.
        ASSERT_TRUE(spinUntil([&] { return f.keyboard->typedText() == QString::fromUtf8("नमस्ते "); }));
        // One ask for the whole session: after at least four status reads and ten text reads the
        // screen has not tried the stream again.
        EXPECT_EQ(rs.streamAsks, streamAsked ? 1 : 0);
        EXPECT_EQ(log.anyLineContains("no stream: polling for this session"), streamAsked);
    }
}

TEST(HomeFaults, OverlappingStatusChecksEndInThePhonesLatestState) {
    // At each step the phone writes its state and a check falls due (a ring),
    // or the network goes. The record's answer takes the step's delay to
    // come. The keyboard switch shows its notice for 400 ms after a connect.
    enum class Event { Phone, NetworkLost };
    struct Step {
        // Counted from the start of the clock just after activation, not from the step before.
        int atMs;
        Event event;
        const char* dictoStatus = nullptr;
        int answerDelayMs = 0;
    };
    const QByteArray typing = R"({"scriva_status":"Typing Mood","connectionStatus":"Online"})";
    const QByteArray away = R"({"scriva_status":"Homepage","connectionStatus":"offline"})";
    const struct {
        const char* name;
        std::vector<Step> steps;
        // In the third case the checks asked for at 100 and 200 ms both fall within the 400 ms
        // notice of the first, so three requests give two reads. The second read sees the record
        // as the last step left it.
        int reads;  // checks due while one runs make one more, after it
        bool connected;
        QByteArray lastPatch;
    } cases[] = {
        {"the phone leaves during the notice",
         {{0, Event::Phone, "connectCom"}, {100, Event::Phone, "Background"}}, 2, false, away},
        {"the first answer comes last",
         {{0, Event::Phone, "connectCom", 700}, {100, Event::Phone, "Background"}}, 2, false, away},
        {"the phone leaves and comes back during the notice",
         {{0, Event::Phone, "connectCom"}, {100, Event::Phone, "Background"}, {200, Event::Phone, "connectCom"}},
         2, true, typing},
        {"the network goes during the notice",
         {{0, Event::Phone, "connectCom"}, {100, Event::NetworkLost}}, 1, false, R"({"connectionStatus":"offline"})"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RecordServer rs;
        HomeTimings timings = fastTimings();
        timings.statusPoll = 1h;  // checks fall due only when a step says so
        HomeFixture f(rs.server.baseUrl(), kMobile, timings);
        f.keyboard->setSwitchResult(true);
        // Activation must add no read of its own here, since the expected counts cover only the
        // checks the steps ask for.
        f.activate();
        QElapsedTimer clock;
        clock.start();
        for (const Step& step : c.steps) {
            // The condition is never met, so this just runs the event loop until the step is due.
            // The lower bound of 0 covers a step whose time has already passed because the one
            // before ran late.
            spinUntil([] { return false; }, std::chrono::milliseconds(std::max<qint64>(0, step.atMs - clock.elapsed())));
            if (step.event == Event::NetworkLost) {
                f.connectivity.change({ConnectivityKind::None});
                // Losing the network changes nothing in the record and asks for no check. Going on
                // would also use dictoStatus, which is null for such a step.
                continue;
            }
            // The record holds neither scriva_status nor connectionStatus, so it differs from
            // whatever the screen wants and every case has at least one write to look at.
            rs.record = QByteArray(R"({"dicto_status":")") + step.dictoStatus + "\"}";
            // Set before the check is asked for, so it applies to that read. In the second case
            // the first answer takes 700 ms and the next none: if both reads ran at once, the
            // older "connectCom" would arrive last and win.
            rs.recordDelayMs = step.answerDelayMs;
            f.session().requestStatusCheck();
        }
        // Settled: every read is in, a notice after it would be over, the last write is out.
        ASSERT_TRUE(spinUntil([&] { return rs.recordGets == c.reads; }, 10s)) << rs.recordGets;
        spin(timings.keyboardNotice + 1s);
        // Compared again after the wait, to catch a surplus read that the first comparison was too
        // early to see.
        EXPECT_EQ(rs.recordGets, c.reads);
        EXPECT_EQ(f.state().isConnected(), c.connected);
        EXPECT_EQ(f.session().textPollingActive(), c.connected) << "the relay follows exactly while connected";
        ASSERT_FALSE(rs.patches.isEmpty());
        // Only the last write is fixed. Earlier ones may show a state the phone has since left,
        // but the record must end with the values of the final state.
        EXPECT_EQ(rs.patches.last(), c.lastPatch) << rs.patches.join(' ').toStdString();
    }
}

TEST(HomeFaults, OneFailedPollWhileConnectedThenConnectedAgain) {
    RecordServer rs;
    rs.record =
        R"({"dicto_status":"connectCom","scriva_status":"Typing Mood","connectionStatus":"Online"})";
    HomeFixture f(rs.server.baseUrl(), kMobile);
    f.activate();
    ASSERT_TRUE(f.waitConnected(true));
    // The minimise of the first connection is awaited here, so that the second one at the end can
    // only belong to the reconnect.
    ASSERT_TRUE(spinUntil([&] { return f.window.minimizeCalls == 1; }));

    // Opened after the connection is up, so the count of error lines below covers this one
    // failure.
    LogCapture log;
    rs.failNextRecordGet = true;
    // The record still says "connectCom", so the disconnect comes from the unreadable answer and
    // not from the phone.
    ASSERT_TRUE(f.waitConnected(false));
    EXPECT_EQ(f.state().statusDetail(), catalogue("request_accept"));
    // A failed poll asks for the network state once, to choose its message. A network is there, so
    // the detail is the ordinary request to connect and not the network hint.
    EXPECT_EQ(f.connectivity.queries, 1);
    EXPECT_TRUE(f.session().textPollingActive()) << "a failed poll does not stop the relay";
    EXPECT_EQ(log.linesStartingWith("Error checking dicto_status: ").size(), 1);
    ASSERT_TRUE(spinUntil([&] {
        return rs.patches.contains(R"({"scriva_status":"Homepage","connectionStatus":"offline"})");
    }));

    ASSERT_TRUE(f.waitConnected(true));
    // The guard is called once for each connect: first at the start, then when the next good poll
    // reads "connectCom" again.
    EXPECT_EQ(f.keyboard->guardCalls(), 2);
    EXPECT_TRUE(f.keyboard->keyboardChecked()) << "the guard is not re-armed by a failed poll";
    EXPECT_EQ(f.state().statusDetail(), QString::fromUtf8("🟢 Ready to type..."));
    EXPECT_TRUE(spinUntil([&] { return f.window.minimizeCalls == 2; }));
}

TEST(HomeFaults, FailedPollWithoutNetworkShowsTheNetworkHint) {
    RecordServer rs;
    rs.record = "{";  // not JSON: every poll fails
    HomeFixture f(rs.server.baseUrl(), kMobile);
    // Set directly and not through change(), so the hint has to come from the question a failed
    // poll asks, not from the connectivity listener.
    f.connectivity.current = {ConnectivityKind::None};
    f.activate();
    ASSERT_TRUE(spinUntil(
        [&] { return f.state().statusDetail() == "Please check your internet connection."; }));
    EXPECT_FALSE(f.state().isConnected());
}

TEST(HomeFaults, AnUntrustedCertificateIsNamedWhateverTheNetworkSays) {
    UntrustedTlsServer tls;
    ASSERT_FALSE(tls.baseUrl().isEmpty()) << tls.error().toStdString();
    HomeFixture f(tls.baseUrl(), kMobile);
    f.activate();
    ASSERT_TRUE(spinUntil([&] { return f.state().statusDetail() == untrustedCertificateText(); }, 5s))
        << f.state().statusDetail().toStdString();
    EXPECT_FALSE(f.state().isConnected());
    // Other failed polls ask for the network state before choosing a message. A certificate
    // failure already names its cause, so no query may be made.
    EXPECT_EQ(f.connectivity.queries, 0) << "the network works: something on it is not trusted";
}

TEST(HomeFaults, NetworkLostAndBack) {
    RecordServer rs;
    rs.record =
        R"({"dicto_status":"HomePage","scriva_status":"Homepage","connectionStatus":"Online"})";
    HomeTimings slowStatus = fastTimings();
    slowStatus.statusPoll = 60s;  // only the connectivity listener polls here
    HomeFixture f(rs.server.baseUrl(), kMobile, slowStatus);
    f.activate();

    f.connectivity.change({ConnectivityKind::None});
    // Checked without spinning: the listener must have updated the screen by the time change()
    // returns.
    EXPECT_EQ(f.state().statusDetail(), "Please check your internet connection.");
    EXPECT_EQ(f.state().statusText(), catalogue("disconnected"));
    ASSERT_TRUE(spinUntil([&] { return rs.patches.size() == 1; }));
    // Losing the network writes connectionStatus alone and leaves scriva_status as it was, unlike
    // a phone that leaves, where both are written.
    EXPECT_EQ(rs.patches.first(), R"({"connectionStatus":"offline"})");
    EXPECT_EQ(rs.recordGets, 0);

    f.connectivity.change({ConnectivityKind::Ethernet});
    EXPECT_TRUE(spinUntil([&] { return rs.recordGets == 1; }, 1s))
        << "a poll runs at once when the network is back";
    EXPECT_TRUE(spinUntil([&] { return f.state().statusDetail().contains("homepage"); }));
}

TEST(HomeFaults, AfterTeardownOnlyATextPollUnderWayCompletes) {
    RecordServer rs;
    rs.record = R"({"dicto_status":"connectCom"})";
    rs.text = R"("late")";
    // Both answers are held for 200 ms, so the text read and the status read are still open when
    // the page is destroyed.
    rs.textDelayMs = 200;
    rs.recordDelayMs = 200;
    HomeFixture f(rs.server.baseUrl(), kMobile);
    f.activate();
    RecordingKeyboard* keyboard = f.keyboard.get();
    // A QPointer turns null when its object is deleted, so the test can follow the relay past the
    // life of the page that gave it out. The keyboard belongs to the fixture, so a plain pointer
    // to it stays valid.
    const QPointer<TextRelay> relay = f.session().relay();
    relay->fetchAndProcessText();    // under way when the screen goes
    f.session().checkDictoStatus();    // would connect and write "Typing Mood"
    // From here on f.state() and f.session() must not be called, because both go through the page.
    f.page.reset();                  // teardown, and the state is gone

    ASSERT_TRUE(spinUntil([&] { return keyboard->typedText() == "late "; }));
    // The text turns to "null" only when the relay's clear arrives. The other patch is the offline
    // write made by the teardown.
    ASSERT_TRUE(spinUntil([&] { return rs.text == "null" && rs.patches.size() == 2; }))
        << "the text was not cleared";
    spin(500ms);  // nothing more may come
    QList<QByteArray> patches = rs.patches;
    std::sort(patches.begin(), patches.end());  // two connections: either may arrive first
    // No "Typing Mood" patch may be among them: the status answer arrives after the teardown and
    // must not connect. The guard count of 0 below shows the same from the keyboard's side.
    EXPECT_EQ(patches,
              (QList<QByteArray>{R"({"connectionStatus":"offline"})", R"({"text":null})"}));
    EXPECT_EQ(keyboard->guardCalls(), 0);
    EXPECT_EQ(rs.recordGets, 1);
    EXPECT_TRUE(relay.isNull()) << "the relay outlived its work";
}

TEST(HomeFaults, LogoutWritesForgetsTheNumberAndOpensTheLoginScreen) {
    RecordServer rs;
    rs.record =
        R"({"dicto_status":"HomePage","scriva_status":"Homepage","connectionStatus":"Online"})";
    HomeFixture f(rs.server.baseUrl(), kMobile);
    f.activate();
    PreferenceStore* store = run(PreferenceStore::getInstance());
    store->setString(kUserMobileKey, kMobile);

    QString loginFor;
    QObject::connect(&f.state(), &HomePageState::loginScreenRequested, [&](const QString& mobile) {
        loginFor = mobile;
        // This destroys the sender from inside its own signal, so the logout code may not touch
        // the page once it has emitted. The number is copied out first, because it too may belong
        // to the page.
        f.page.reset();  // the login screen replaces this one
    });
    f.state().startLogout();
    ASSERT_TRUE(spinUntil([&] { return !loginFor.isEmpty(); }));
    EXPECT_EQ(loginFor, kMobile);
    // The number must already be gone when the login screen is asked for, or that screen could
    // find it again.
    EXPECT_EQ(savedMobileNumber(*store), std::nullopt);
    ASSERT_TRUE(spinUntil([&] { return rs.patches.size() == 2; }));
    // The order matters here: first the logout's own write, then the offline write that the
    // teardown makes when the page is reset.
    EXPECT_EQ(rs.patches,
              (QList<QByteArray>{R"({"scriva_status":"LoginPage","connectionStatus":"offline"})",
                                 R"({"connectionStatus":"offline"})"}));
}

TEST(HomeFaults, CloseRequestWritesOfflineThenDestroysTheWindow) {
    const struct {
        const char* name;
        bool preventClose;
        bool stalled;
        int destroyed;
    } cases[] = {
        {"interception on", true, false, 1},
        {"interception off", false, false, 0},
        {"stalled database", true, true, 1},
    };
    for (const auto& c : cases) {
        RecordServer rs;
        rs.record =
            R"({"dicto_status":"HomePage","scriva_status":"Homepage","connectionStatus":"Online"})";
        if (c.stalled) {
            // This replaces the whole script of the record server, so nothing is counted or noted
            // for this row. That is why the patches are compared only for the rows that are not
            // stalled.
            rs.server.setScript([](const RecordedRequest&) { return ScriptedReply::stall(); });
        }
        HomeTimings timings = fastTimings();
        // Keeps the status poll out of the run, so that any patch seen comes from the close
        // request.
        timings.statusPoll = 60s;
        HomeFixture f(rs.server.baseUrl(), kMobile, timings);
        f.activate();
        f.window.preventClose = c.preventClose;
        f.window.requestClose();
        if (c.destroyed) {
            // In the stalled row the write gets no answer at all, so the window must be destroyed
            // without waiting for one.
            EXPECT_TRUE(spinUntil([&] { return f.window.destroyCalls == c.destroyed; })) << c.name;
        } else {
            // 400 ms for the write, 100 ms of delay and 200 ms to spare: 700 ms, longer than a
            // close that was intercepted would need.
            spin(fastTimings().closeWriteLimit + fastTimings().closeDelay +
                 200ms);  // nothing may happen
            EXPECT_EQ(f.window.destroyCalls, 0) << c.name;
        }
        if (c.preventClose && !c.stalled) {
            EXPECT_EQ(
                rs.patches,
                QList<QByteArray>{R"({"scriva_status":"offline","connectionStatus":"offline"})"});
        }
        if (!c.preventClose) {
            EXPECT_TRUE(rs.patches.isEmpty());
        }
    }
}

TEST(HomeFaults, SpeedSliderSetsWhileDraggedAndSavesWhenLetGo) {
    RecordServer rs;
    HomeFixture f(rs.server.baseUrl(), kMobile);
    f.activate();
    // The fixture stored 2 before the page was made, and activate() returns once the speed is no
    // longer the 25.0 it has before loading.
    EXPECT_EQ(f.state().typingSpeed(), 2.0) << "the saved speed is loaded at start-up";
    for (double slider : {5.0, 20.0, 40.0}) f.state().setTypingSpeedFromSlider(slider);
    // The slider has a scale of its own: position 40 is speed 5.0. Of the three positions dragged
    // through, the last one counts.
    EXPECT_EQ(f.state().typingSpeed(), 5.0);
    f.state().saveTypingSpeedFromSlider(40.0);
    PreferenceStore* store = run(PreferenceStore::getInstance());
    EXPECT_TRUE(spinUntil([&] { return savedTypingSpeed(*store) == 5.0; }));
    // A second QSettings reads the file itself, so the value is shown to be on disk and not just
    // held by the store.
    QSettings raw(f.prefsDir.filePath("prefs.ini"), QSettings::IniFormat);
    EXPECT_EQ(raw.value(kTypingSpeedKey).toDouble(), 5.0);
}
