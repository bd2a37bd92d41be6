// The splash screen: where it goes after its wait, the no-connection dialog,
// and the close button.
#include "platform_fakes.h"
#include "preferences.h"
#include "screen_window.h"
#include "splash_screen.h"

#include <QSettings>
#include <QTemporaryDir>

#include <optional>

using namespace scriva;
using namespace scriva::test;
using namespace std::chrono_literals;

namespace {

// Stands for a connectivity query that fails instead of answering.
class ThrowingConnectivity : public Connectivity {
public:
    // The co_return is never reached, but it makes this function a coroutine: the exception is
    // then kept in the task and rethrown where the task is awaited. Without it the throw would
    // leave the call itself.
    QCoro::Task<QList<ConnectivityKind>> checkConnectivity() override {
        throw std::runtime_error("no backend");
        co_return {};
    }
};

// What one splash screen did, filled in by the signal handlers and the exit callback. An empty
// optional means that it did not happen, which keeps "no exit" apart from an exit with code 0.
struct Outcome {
    std::optional<QString> home;  // the number the home screen was opened for
    bool login = false;
    bool noInternet = false;
    std::optional<int> exitCode;
};

}  // namespace

// Each row runs a new splash screen against its own preferences and connectivity. The last two
// rows save a valid number and still expect the dialog, so a missing network wins over a saved
// number.
TEST(SplashScreen, NextScreenAfterTheWait) {
    // None leaves the key out, while Empty stores the key with an empty string; both must lead to
    // the login screen.
    enum class Prefs { None, Empty, Number, NotTenDigits, Unloadable };
    struct Row {
        const char* name;
        QList<ConnectivityKind> kinds;  // empty: the query fails
        Prefs prefs;
        const char* expected;  // "home", "login" or "dialog"
    } rows[] = {
        {"network and a saved number", {ConnectivityKind::Ethernet}, Prefs::Number, "home"},
        {"network, nothing saved", {ConnectivityKind::Wifi}, Prefs::None, "login"},
        {"network, an empty number", {ConnectivityKind::Wifi}, Prefs::Empty, "login"},
        {"network, a saved number that is not ten digits", {ConnectivityKind::Wifi}, Prefs::NotTenDigits, "login"},
        {"network, preferences that cannot load", {ConnectivityKind::Wifi}, Prefs::Unloadable, "login"},
        {"no network", {ConnectivityKind::None}, Prefs::Number, "dialog"},
        {"the query fails", {}, Prefs::Number, "dialog"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("prefs.ini"));
        {
            // The block ends before the store opens the file, because the QSettings destructor
            // writes pending values out.
            QSettings raw(file, QSettings::IniFormat);
            if (row.prefs == Prefs::Number) raw.setValue(kUserMobileKey, QStringLiteral("9876543210"));
            if (row.prefs == Prefs::Empty) raw.setValue(kUserMobileKey, QString());
            if (row.prefs == Prefs::NotTenDigits) raw.setValue(kUserMobileKey, QStringLiteral("98765/../x"));
        }
        if (row.prefs == Prefs::Unloadable) {
            // The return type has to be spelled out: a lambda that only throws would be deduced as
            // returning void and could not serve as a factory.
            PreferenceStore::setBackendForTesting([]() -> std::unique_ptr<QSettings> {
                throw PreferenceError("store unavailable");
            });
        } else {
            PreferenceStore::setBackendForTesting(
                [file] { return std::make_unique<QSettings>(file, QSettings::IniFormat); });
        }
        FakeConnectivity fake;
        fake.current = row.kinds;
        ThrowingConnectivity throwing;
        // The two classes are unrelated apart from their base, so one side needs the cast to give
        // the conditional a common pointer type.
        Connectivity* connectivity = row.kinds.isEmpty() ? static_cast<Connectivity*>(&throwing) : &fake;

        Outcome outcome;
        // The outcome and both connectivity objects are declared earlier, so they outlive the
        // splash screen that refers to them.
        SplashScreen splash({connectivity, nullptr, [&](int code) { outcome.exitCode = code; }, 100ms});
        QObject::connect(&splash, &SplashScreen::homeScreenRequested, [&](const QString& n) { outcome.home = n; });
        QObject::connect(&splash, &SplashScreen::loginScreenRequested, [&] { outcome.login = true; });
        QObject::connect(&splash, &SplashScreen::noInternetShownChanged, [&] { outcome.noInternet = true; });
        splash.activate();
        // Half of the 100 ms wait, so an outcome seen here came too early.
        spin(50ms);
        EXPECT_TRUE(!outcome.home && !outcome.login && !outcome.noInternet) << "nothing before the wait ends";
        ASSERT_TRUE(spinUntil([&] { return outcome.home || outcome.login || outcome.noInternet; }));
        // The loop above stops at the first outcome. The extra time lets a wrong second one
        // arrive, such as a login request after the dialog, and the checks below look at all
        // three.
        spin(100ms);
        const std::string expected = row.expected;
        EXPECT_EQ(outcome.home.has_value(), expected == "home");
        if (outcome.home) {
            EXPECT_EQ(*outcome.home, QStringLiteral("9876543210"));
        }
        EXPECT_EQ(outcome.login, expected == "login");
        EXPECT_EQ(outcome.noInternet, expected == "dialog");
        EXPECT_FALSE(outcome.exitCode) << "nothing ends the program by itself";
        PreferenceStore::setBackendForTesting({});
    }
}

// A splash screen replaced before its wait ends opens nothing.
TEST(SplashScreen, ReplacedBeforeTheWaitEnds) {
    FakeConnectivity connectivity;
    bool moved = false;
    SplashScreen splash({&connectivity, nullptr, {}, 100ms});
    QObject::connect(&splash, &SplashScreen::loginScreenRequested, [&] { moved = true; });
    QObject::connect(&splash, &SplashScreen::homeScreenRequested, [&] { moved = true; });
    splash.activate();
    // No event loop runs between the two calls, so the wait cannot have ended yet. The 300 ms that
    // follow are three times its length.
    splash.deactivate();
    spin(300ms);
    EXPECT_FALSE(moved);
    // The query belongs to the end of the wait, so a screen that was replaced must not even ask
    // for the connectivity.
    EXPECT_EQ(connectivity.queries, 0);
}

// The no-connection dialog stays through a click beside it; Close ends the
// program with 0, and so does the window's close button.
TEST(SplashScreen, NoConnectionDialogAndClose) {
    FakeConnectivity connectivity;
    connectivity.current = {ConnectivityKind::None};
    FakeMainWindow window;
    std::optional<int> exitCode;
    SplashScreen splash({&connectivity, &window, [&](int code) { exitCode = code; }, 50ms});
    // The window activates the splash screen itself once it is shown, so the 50 ms wait starts
    // here. Being declared last, the window also deletes the QML before the state that the QML
    // uses.
    ScreenWindow screen("SplashScreen", &splash);
    // The spinner turns only while the window can be seen.
    auto* spinner = screen.find("splashSpinner");
    ASSERT_TRUE(spinner);
    EXPECT_TRUE(spinner->property("turning").toBool());
    screen.window.showMinimized();
    EXPECT_TRUE(spinUntil([&] { return !spinner->property("turning").toBool(); }));
    screen.window.showNormal();
    EXPECT_TRUE(spinUntil([&] { return spinner->property("turning").toBool(); }));

    ASSERT_TRUE(spinUntil([&] { return screen.popupVisible("noInternetDialog"); }));
    EXPECT_EQ(screen.find("dialogMessage")->property("text").toString(),
              QStringLiteral("Please check your internet connection."));

    // The point lies in the corner of the 550 by 450 window, away from the dialog. A Qt Quick
    // popup by default closes on a press outside it and on Escape, so both are tried.
    screen.clickAt(QPoint(5, 5));
    QTest::keyClick(&screen.window, Qt::Key_Escape);
    spin(100ms);
    EXPECT_TRUE(screen.popupVisible("noInternetDialog"));
    EXPECT_FALSE(exitCode);

    // The click is delivered before the call returns, so the exit code can be checked without
    // spinning.
    screen.click(screen.find("closeButton"));
    ASSERT_TRUE(exitCode);
    EXPECT_EQ(*exitCode, 0);

    // Cleared so that the 0 left by the dialog's button cannot pass for the result of the window's
    // close button.
    exitCode.reset();
    window.requestClose();
    ASSERT_TRUE(exitCode);
    EXPECT_EQ(*exitCode, 0);
}
