// The home screen on an offscreen window: what it draws for the state's
// fields (QR code, detail box, the card's border), and with the real state the
// speed slider, the logout dialog and why nothing can be typed; on the session
// database, the detail box and the box that says typing cannot work, against
// each other, for every reason a text is not typed.
#include "home_fixture.h"
#include "home_page_state.h"
#include "localization_service.h"
#include "platform_fakes.h"
#include "preferences.h"
#include "qr_code_item.h"
#include "qt_printers.h"
#include "recording_keyboard.h"
#include "scripted_http_server.h"
#include "screen_window.h"
#include "screen_wiring.h"
#include "session_database.h"

#include <QNetworkAccessManager>
#include <QQmlContext>
#include <QQmlProperty>
#include <QSettings>
#include <QTemporaryDir>

#include <qrcodegen.hpp>

using namespace scriva;
using namespace scriva::test;
using namespace std::chrono_literals;

namespace {

constexpr char kMobile[] = "9876543210";

QColor borderColor(QQuickItem* card) {
    return card->property("border").value<QObject*>()->property("color").value<QColor>();
}

}  // namespace

TEST(QrCode, TenDigitsLevelLSmallestVersionWithMargin) {
    const QImage image = renderQrCode(QString::fromLatin1(kMobile));
    ASSERT_EQ(image.size(), QSize(100, 100));
    for (int i = 0; i < 100; ++i) {
        for (int m = 0; m < 10; ++m) {
            ASSERT_EQ(image.pixel(i, m), qRgb(255, 255, 255));
            ASSERT_EQ(image.pixel(i, 99 - m), qRgb(255, 255, 255));
            ASSERT_EQ(image.pixel(m, i), qRgb(255, 255, 255));
            ASSERT_EQ(image.pixel(99 - m, i), qRgb(255, 255, 255));
        }
    }
    // The same text encoded by the library at level L without raising it:
    // version 1 (21 modules) holds ten digits.
    const auto expected = qrcodegen::QrCode::encodeSegments(qrcodegen::QrSegment::makeSegments(kMobile),
                                                            qrcodegen::QrCode::Ecc::LOW, 1, 40, -1, false);
    ASSERT_EQ(expected.getVersion(), 1);
    const int n = expected.getSize();
    const double module = 80.0 / n;
    int mismatches = 0;
    for (int y = 0; y < n; ++y) {
        for (int x = 0; x < n; ++x) {
            const QRgb pixel = image.pixel(10 + int((x + 0.5) * module), 10 + int((y + 0.5) * module));
            mismatches += (pixel == qRgb(0, 0, 0)) != expected.getModule(x, y);
        }
    }
    EXPECT_EQ(mismatches, 0);
    // Only black and white: no antialiased seams between modules.
    for (int y = 10; y < 90; ++y) {
        for (int x = 10; x < 90; ++x) {
            const QRgb pixel = image.pixel(x, y);
            ASSERT_TRUE(pixel == qRgb(0, 0, 0) || pixel == qRgb(255, 255, 255)) << x << "," << y;
        }
    }
}

// The fields as a session gives them, shown through the real view model.
TEST(HomeScreenDrawing, FieldsAsShown) {
    HomeTimings timings;
    HomeServices services;
    services.keyboard = nullptr;  // the fields below say what typing does
    HomePageState home(QString::fromLatin1(kMobile), services, nullptr, timings);
    HomeFields fields;
    home.showFields(fields);
    ScreenWindow screen("HomePage", &home);
    auto* card = screen.find("statusCard");
    auto* detail = screen.find("detailBox");
    auto* qr = screen.find("qrCode");
    ASSERT_TRUE(card && detail && qr);

    // The QR code on screen is the image of the number, in place, 100 by 100.
    EXPECT_EQ(qr->size(), QSizeF(100, 100));
    EXPECT_EQ(QQmlProperty(qr, QStringLiteral("Accessible.name"), qmlContext(qr)).read().toString(),
              QStringLiteral("qr code"));
    const QPoint qrTopLeft = qr->mapToScene(QPointF(0, 0)).toPoint();
    const QImage drawn = screen.grab().copy(QRect(qrTopLeft, QSize(100, 100))).convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(drawn, renderQrCode(QString::fromLatin1(kMobile)));

    // Nothing heard yet: disconnected, and how to connect.
    EXPECT_EQ(screen.find("statusText")->property("text").toString(), QStringLiteral("Disconnected"));
    EXPECT_TRUE(detail->isVisible());
    EXPECT_EQ(screen.find("detailText")->property("text").toString(), QStringLiteral("Please connect from mobile app"));
    EXPECT_TRUE(screen.find("autoConnectBox")->isVisible());

    // Why a dictated text waits takes the detail's place while it holds.
    fields.statusDetail = StatusDetail::ReadyToType;
    fields.typingBlock = TypingBlock::ModifierHeld;
    home.showFields(fields);
    EXPECT_TRUE(detail->isVisible());
    EXPECT_EQ(screen.find("detailText")->property("text").toString(),
              QStringLiteral("Release the keys held on the keyboard."));
    fields.typingBlock.reset();
    home.showFields(fields);
    EXPECT_EQ(screen.find("detailText")->property("text").toString(),
              QString::fromUtf8("🟢 Ready to type..."));

    // Why nothing is typed here (a Wayland session), when the keyboard says so.
    EXPECT_FALSE(screen.find("typingUnavailableBox")->isVisible());
    fields.typingUnavailable = TypingUnavailable{QStringLiteral("linux_wayland_title"),
                                                 QStringLiteral("linux_wayland_content")};
    home.showFields(fields);
    EXPECT_TRUE(screen.find("typingUnavailableBox")->isVisible());
    EXPECT_EQ(screen.find("typingUnavailableTitle")->property("text").toString(),
              LocalizationService::instance().getTranslatedValue(QStringLiteral("linux_wayland_title")));
    fields.typingUnavailable.reset();
    home.showFields(fields);

    struct Row {
        bool connected;
        double blink;
        double alpha;
    } rows[] = {{false, 0.0, 1.0}, {false, 1.0, 1.0}, {true, 0.0, 0.3}, {true, 0.5, 0.65}, {true, 1.0, 1.0}};
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << "connected " << row.connected << ", blink " << row.blink);
        fields.connection = row.connected ? Connection::Connected : Connection::Disconnected;
        home.showFields(fields);
        // The pulse's phase: half a period is the way from 0 up to 1.
        home.setBlinkPhase(std::chrono::milliseconds(qRound(row.blink * double(timings.blinkHalfPeriod.count()))));
        const QColor colour = borderColor(card);
        EXPECT_NEAR(colour.alphaF(), row.alpha, 0.01);
        EXPECT_EQ(colour.green() > colour.red(), row.connected) << colour.name().toStdString();
        const QColor statusColour = screen.find("statusText")->property("color").value<QColor>();
        EXPECT_EQ(statusColour.green() > statusColour.red(), row.connected);
    }
    // Drawn: the left edge of the card, halfway down, is red while disconnected.
    fields.connection = Connection::Disconnected;
    home.showFields(fields);
    const QPoint edge = card->mapToScene(QPointF(1, card->height() / 2)).toPoint();
    const QColor pixel = screen.grab().pixelColor(edge);
    EXPECT_GT(pixel.red(), 200);
    EXPECT_LT(pixel.green(), 100);
}

// The real home state behind the slider and the logout dialog.
class HomeScreenLive : public testing::Test {
protected:
    HomeScreenLive() : server([](const RecordedRequest&) { return ScriptedReply::json("null"); }) {
        prefsFile = dir.filePath(QStringLiteral("prefs.ini"));
        QSettings(prefsFile, QSettings::IniFormat).setValue(kUserMobileKey, QString::fromLatin1(kMobile));
        PreferenceStore::setBackendForTesting(
            [file = prefsFile] { return std::make_unique<QSettings>(file, QSettings::IniFormat); });
        link = std::make_unique<SessionLink>(&network, server.baseUrl(), 2s);
        HomeServices services;
        services.session = link.get();
        services.connectivity = &connectivity;
        services.keyboard = keyboard->output();
        home = std::make_unique<HomePageState>(QString::fromLatin1(kMobile), services, &window);
        QObject::connect(&network, &QNetworkAccessManager::finished, [this] { ++finishedReplies; });
    }
    ~HomeScreenLive() override {
        // The teardown's status write still runs: let it finish before the
        // network goes, or its coroutine would wait for good.
        // A busy machine (or a sanitizer) may take long: the wait is for the
        // write itself, and a write left under way is a failure, not a leak.
        home.reset();
        EXPECT_TRUE(spinUntil(
            [&] {
                bool written = false;
                for (const auto& r : server.requests()) written |= r.body == R"({"connectionStatus":"offline"})";
                return (written || server.requests().empty()) && finishedReplies >= int(server.requests().size());
            },
            60s))
            << "the session's teardown left a request under way";
        PreferenceStore::setBackendForTesting({});
    }
    QVariant stored(const char* key) const { return QSettings(prefsFile, QSettings::IniFormat).value(key); }

    QTemporaryDir dir;
    QString prefsFile;
    QNetworkAccessManager network;
    ScriptedHttpServer server;
    FakeMainWindow window;
    FakeConnectivity connectivity;
    std::unique_ptr<SessionLink> link;
    std::unique_ptr<HomePageState> home;
    int finishedReplies = 0;
    // The program's keyboard; it outlives the screen, as in the program.
    std::unique_ptr<RecordingKeyboard> keyboard = std::make_unique<RecordingKeyboard>();
};

// Left end stores 40, right end 5, nothing is stored while dragging.
TEST_F(HomeScreenLive, SpeedSliderStoresWhenLetGo) {
    ScreenWindow screen("HomePage", home.get());
    auto* slider = screen.find("speedSlider");
    ASSERT_TRUE(slider);
    ASSERT_TRUE(spinUntil([&] { return home->session(); }));
    EXPECT_DOUBLE_EQ(home->typingSpeed(), 25.0);
    EXPECT_DOUBLE_EQ(slider->property("value").toDouble(), 20.0);

    auto* handle = slider->property("handle").value<QQuickItem*>();
    ASSERT_TRUE(handle);
    const QPoint start = screen.centreOf(handle);
    const QPoint left = slider->mapToScene(QPointF(0, slider->height() / 2)).toPoint();
    const QPoint right = slider->mapToScene(QPointF(slider->width() - 1, slider->height() / 2)).toPoint();

    struct Row {
        QPoint end;
        double speed;
    } rows[] = {{left, 40.0}, {right, 5.0}};
    QPoint from = start;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.speed);
        QTest::mousePress(&screen.window, Qt::LeftButton, {}, from);
        for (int step = 1; step <= 10; ++step) {
            QTest::mouseMove(&screen.window, from + (row.end - from) * step / 10);
            spin(5ms);
        }
        EXPECT_DOUBLE_EQ(home->typingSpeed(), row.speed) << "each move sets the speed";
        spin(100ms);
        const QVariant before = stored(kTypingSpeedKey);
        EXPECT_TRUE(!before.isValid() || before.toDouble() != row.speed) << "stored while dragging";
        QTest::mouseRelease(&screen.window, Qt::LeftButton, {}, row.end);
        EXPECT_TRUE(spinUntil([&] { return stored(kTypingSpeedKey).toDouble() == row.speed; }));
        from = screen.centreOf(handle);
    }
}

// The pulse is held still while the window is minimised, and runs again when it is back.
TEST_F(HomeScreenLive, PulseStopsWhileMinimised) {
    ScreenWindow screen("HomePage", home.get());
    HomePageState* state = home.get();
    ASSERT_TRUE(spinUntil([&] { return state->session(); }));
    const auto moves = [&] {
        const double before = state->blinkValue();
        return spinUntil([&] { return state->blinkValue() != before; }, 2s);
    };
    const auto holdsStill = [&] {
        const double before = state->blinkValue();
        spin(200ms);
        return state->blinkValue() == before;
    };
    EXPECT_TRUE(moves());
    screen.window.showMinimized();
    ASSERT_TRUE(spinUntil([&] { return !home->windowShown(); }));
    EXPECT_TRUE(holdsStill());
    screen.window.showNormal();
    ASSERT_TRUE(spinUntil([&] { return home->windowShown(); }));
    EXPECT_TRUE(moves());
}

// Escape, a click beside it and No keep the user logged in; Yes logs out.
TEST_F(HomeScreenLive, LogoutDialog) {
    ScreenWindow screen("HomePage", home.get());
    QString loginFor;
    QObject::connect(home.get(), &HomePageState::loginScreenRequested, [&](const QString& n) { loginFor = n; });
    auto* logout = screen.find("logoutButton");
    ASSERT_TRUE(logout);

    const auto open = [&] {
        screen.click(logout);
        return spinUntil([&] { return screen.popupVisible("logoutDialog"); });
    };
    ASSERT_TRUE(open());
    QTest::keyClick(&screen.window, Qt::Key_Escape);
    EXPECT_TRUE(spinUntil([&] { return !screen.popupVisible("logoutDialog"); }));
    ASSERT_TRUE(open());
    screen.clickAt(QPoint(3, 446));
    EXPECT_TRUE(spinUntil([&] { return !screen.popupVisible("logoutDialog"); }));
    ASSERT_TRUE(open());
    screen.click(screen.find("noButton"));
    EXPECT_TRUE(spinUntil([&] { return !screen.popupVisible("logoutDialog"); }));
    spin(200ms);
    EXPECT_TRUE(loginFor.isEmpty());
    EXPECT_EQ(stored(kUserMobileKey).toString(), QString::fromLatin1(kMobile));

    ASSERT_TRUE(open());
    screen.click(screen.find("yesButton"));
    EXPECT_TRUE(spinUntil([&] { return loginFor == QString::fromLatin1(kMobile); }));
    EXPECT_FALSE(screen.popupVisible("logoutDialog"));
    EXPECT_FALSE(stored(kUserMobileKey).isValid());
}

// The session starts after the QML has read the state's fields, as in the
// program: the box that says why nothing can be typed shows what the
// program's keyboard reports then, and follows it when that changes.
TEST_F(HomeScreenLive, TypingUnavailableBoxFollowsTheKeyboard) {
    const TypingUnavailable wayland{QStringLiteral("linux_wayland_title"), QStringLiteral("linux_wayland_content")};
    const TypingUnavailable noKeycode{QStringLiteral("linux_no_keycode_title"),
                                      QStringLiteral("linux_no_keycode_content")};
    keyboard->setTypingUnavailable(wayland);
    ScreenWindow screen("HomePage", home.get());
    ASSERT_TRUE(spinUntil([&] { return home->session(); }));
    ASSERT_TRUE(keyboard);
    auto* box = screen.find("typingUnavailableBox");
    auto* title = screen.find("typingUnavailableTitle");
    auto* content = screen.find("typingUnavailableText");
    ASSERT_TRUE(box && title && content);

    const std::optional<TypingUnavailable> reports[] = {wayland, std::nullopt, noKeycode, wayland};
    for (std::size_t i = 0; i < std::size(reports); ++i) {
        const auto& reason = reports[i];
        SCOPED_TRACE(reason ? reason->titleKey.toStdString() : std::string("typing works"));
        if (i > 0) keyboard->setTypingUnavailable(reason);
        const LocalizationService& catalogue = LocalizationService::instance();
        // The keyboard tells of a change from the event loop.
        EXPECT_TRUE(spinUntil([&] {
            return box->isVisible() == reason.has_value() &&
                   (!reason || title->property("text").toString() == catalogue.getTranslatedValue(reason->titleKey));
        }));
        if (!reason) continue;
        EXPECT_EQ(title->property("text").toString(), catalogue.getTranslatedValue(reason->titleKey));
        EXPECT_EQ(content->property("text").toString(), catalogue.getTranslatedValue(reason->contentKey));
    }
}

// Without a mouse: Tab reaches Logout, Enter opens the dialog with the focus
// on No (the harmless answer), Enter there keeps the number; Tab to Yes and
// Space logs out.
TEST_F(HomeScreenLive, LogoutFromTheKeyboard) {
    ScreenWindow screen("HomePage", home.get());
    QString loginFor;
    QObject::connect(home.get(), &HomePageState::loginScreenRequested, [&](const QString& n) { loginFor = n; });
    auto* logout = screen.find("logoutButton");
    ASSERT_TRUE(logout);
    for (int tabs = 0; tabs < 5 && !logout->hasActiveFocus(); ++tabs) QTest::keyClick(&screen.window, Qt::Key_Tab);
    ASSERT_TRUE(logout->hasActiveFocus()) << "Tab reaches Logout";

    QTest::keyClick(&screen.window, Qt::Key_Return);
    ASSERT_TRUE(spinUntil([&] { return screen.popupVisible("logoutDialog"); }));
    ASSERT_TRUE(spinUntil([&] { return screen.find("noButton")->hasActiveFocus(); }));
    QTest::keyClick(&screen.window, Qt::Key_Return);
    EXPECT_TRUE(spinUntil([&] { return !screen.popupVisible("logoutDialog"); }));
    EXPECT_TRUE(spinUntil([&] { return logout->hasActiveFocus(); })) << "the focus comes back to Logout";
    EXPECT_EQ(stored(kUserMobileKey).toString(), QString::fromLatin1(kMobile));

    QTest::keyClick(&screen.window, Qt::Key_Space);
    ASSERT_TRUE(spinUntil([&] { return screen.popupVisible("logoutDialog"); }));
    auto* yes = screen.find("yesButton");
    for (int tabs = 0; tabs < 3 && !yes->hasActiveFocus(); ++tabs) QTest::keyClick(&screen.window, Qt::Key_Tab);
    ASSERT_TRUE(yes->hasActiveFocus());
    QTest::keyClick(&screen.window, Qt::Key_Space);
    EXPECT_TRUE(spinUntil([&] { return loginFor == QString::fromLatin1(kMobile); }));
    EXPECT_FALSE(stored(kUserMobileKey).isValid());
}

namespace {

QString catalogue(const char* key) {
    return LocalizationService::instance().getTranslatedValue(QLatin1String(key));
}

const TypingUnavailable kWayland{QStringLiteral("linux_wayland_title"),
                                 QStringLiteral("linux_wayland_content")};
const TypingUnavailable kNoKeycode{QStringLiteral("linux_no_keycode_title"),
                                   QStringLiteral("linux_no_keycode_content")};

// One situation of the session and what both places must say in it.
struct Situation {
    const char* name;
    const char* dictoStatus;
    std::optional<TypingUnavailable> unavailable = std::nullopt;
    bool paused = false;
    std::optional<TypingBlock> landing =
        std::nullopt;                // the landing check's answer while a text waits
    bool focusMovesMidText = false;  // the rest of a text comes to wait for its window
    // What the detail box says, and whether in the notice's colours; whether the box below shows.
    QString pill;
    bool notice = false;
    bool unavailableBox = false;
    // The tray's icon; its tool tip gives the detail box's reason where it gives one.
    SessionPresence tray = SessionPresence::Connected;
};

}  // namespace

// The detail box and the box below it speak of typing; whatever holds texts
// back, they tell one story: a real session, a recording keyboard, the QML.
TEST(HomeScreenAgreement, TheDetailAndTheUnavailableBoxNeverContradict) {
    ASSERT_FALSE(SessionDatabase::url().isEmpty()) << "session database not running";
    const QString ready = QString::fromUtf8("🟢 Ready to type...");
    const QString homepage = QString::fromUtf8("🟡 The 'Dicto' app is on the homepage");
    const QString pausedNotice = QStringLiteral("Typing is paused. Resume it from the tray menu.");
    const Situation situations[] = {
        {.name = "connected, typing works", .dictoStatus = "connectCom", .pill = ready},
        {.name = "disconnected, typing works",
         .dictoStatus = "HomePage",
         .pill = homepage,
         .tray = SessionPresence::WaitingForPhone},
        {.name = "connected, Wayland",
         .dictoStatus = "connectCom",
         .unavailable = kWayland,
         .pill = catalogue("linux_wayland_title"),
         .notice = true,
         .unavailableBox = true,
         .tray = SessionPresence::TypingImpossible},
        {.name = "disconnected, no free keycodes",
         .dictoStatus = "HomePage",
         .unavailable = kNoKeycode,
         .pill = catalogue("linux_no_keycode_title"),
         .notice = true,
         .unavailableBox = true,
         .tray = SessionPresence::TypingImpossible},
        {.name = "connected, paused",
         .dictoStatus = "connectCom",
         .paused = true,
         .pill = pausedNotice,
         .notice = true,
         .tray = SessionPresence::Paused},
        {.name = "paused on Wayland",
         .dictoStatus = "connectCom",
         .unavailable = kWayland,
         .paused = true,
         .pill = catalogue("linux_wayland_title"),
         .notice = true,
         .unavailableBox = true,
         .tray = SessionPresence::TypingImpossible},
        {.name = "no focus",
         .dictoStatus = "connectCom",
         .landing = TypingBlock::NoFocus,
         .pill = "No window has the keyboard focus. Click where the text should go.",
         .notice = true,
         .tray = SessionPresence::TypingImpossible},
        {.name = "own window",
         .dictoStatus = "connectCom",
         .landing = TypingBlock::OwnWindow,
         .pill = "Scriva's own window has the keyboard focus. Click where the text should go.",
         .notice = true,
         .tray = SessionPresence::TypingImpossible},
        {.name = "modifier held",
         .dictoStatus = "connectCom",
         .landing = TypingBlock::ModifierHeld,
         .pill = "Release the keys held on the keyboard.",
         .notice = true,
         .tray = SessionPresence::TypingImpossible},
        {.name = "elevated window",
         .dictoStatus = "connectCom",
         .landing = TypingBlock::ElevatedTarget,
         .pill = "Scriva can't type into a window that runs as administrator. Click into another "
                 "window.",
         .notice = true,
         .tray = SessionPresence::TypingImpossible},
        {.name = "keys refused",
         .dictoStatus = "connectCom",
         .landing = TypingBlock::KeysRefused,
         .pill = "Windows is not taking typed keys right now. Unlock the computer or close the "
                 "security prompt.",
         .notice = true,
         .tray = SessionPresence::TypingImpossible},
        {.name = "focus moved",
         .dictoStatus = "connectCom",
         .landing = TypingBlock::FocusMoved,
         .pill = "The rest of a text waits for the window it began in. Click back into it, or "
                 "choose Type the rest "
                 "here.",
         .notice = true,
         .tray = SessionPresence::TypingImpossible},
        {.name = "rest waiting",
         .dictoStatus = "connectCom",
         .focusMovesMidText = true,
         .pill = "The rest of a text waits for the window it began in. Click back into it, or "
                 "choose Type the rest "
                 "here.",
         .notice = true,
         .tray = SessionPresence::TextWaits},
    };
    SessionDatabase db;
    int number = 0;
    for (const Situation& s : situations) {
        SCOPED_TRACE(s.name);
        const QString mobile = QStringLiteral("90000003%1").arg(number++, 2, 10, QLatin1Char('0'));
        db.put(mobile, {{"dicto_status", s.dictoStatus}});
        HomeFixture f(db.baseUrl(), mobile, fastTimings(), /*savedSpeed=*/30);
        ScreenWindow screen("HomePage", &f.state());
        ASSERT_TRUE(spinUntil([&] { return f.keyboard && f.state().typingSpeed() == 30; }));
        ASSERT_TRUE(f.waitConnected(QLatin1String(s.dictoStatus) == QLatin1String("connectCom")));
        auto* pill = screen.find("detailBox");
        auto* pillText = screen.find("detailText");
        auto* box = screen.find("typingUnavailableBox");
        auto* boxTitle = screen.find("typingUnavailableTitle");
        ASSERT_TRUE(pill && pillText && box && boxTitle);

        if (s.unavailable) f.keyboard->setTypingUnavailable(s.unavailable);
        if (s.paused) f.state().setTypingPaused(true);
        if (s.landing) {
            f.keyboard->setTypingBlocked(s.landing);
            db.patch(mobile, {{"text", "waiting"}});
        }
        if (s.focusMovesMidText) {
            f.keyboard->setFocusedWindow(1);
            db.patch(mobile, {{"text", "a text long enough to click away from"}});
            ASSERT_TRUE(spinUntil([&] { return f.keyboard->typing(); }));
            f.keyboard->setFocusedWindow(2);
        }
        const auto says = [&] {
            return pill->isVisible() ? pillText->property("text").toString() : QString();
        };
        (void)spinUntil([&] { return says() == s.pill && box->isVisible() == s.unavailableBox; },
                        3s);
        EXPECT_EQ(says().toStdString(), s.pill.toStdString());
        EXPECT_EQ(box->isVisible(), s.unavailableBox);
        // The notice's colours are the unavailable box's.
        const QColor noticeColour = boxTitle->property("color").value<QColor>();
        EXPECT_EQ(pillText->property("color").value<QColor>() == noticeColour, s.notice);
        if (box->isVisible()) {
            EXPECT_NE(says().toStdString(), ready.toStdString())
                << "the box says nothing can be typed";
        }
        // The tray tells the same story, in the same words where it gives a reason.
        const TrayPresence tray = trayPresenceFor(f.state());
        EXPECT_EQ(tray.presence, s.tray);
        if (!tray.reason.isEmpty()) {
            EXPECT_EQ(tray.reason.toStdString(), says().toStdString());
        }
        if (s.focusMovesMidText) f.state().discardRest();
    }
}
