// The three screens as the program registers them: each replaces the one
// before, and the home screen starts up and tears down once per visit.
#include "app_services.h"
#include "home_page_state.h"
#include "login_page.h"
#include "platform_fakes.h"
#include "preferences.h"
#include "screen_navigator.h"
#include "screen_wiring.h"
#include "scripted_http_server.h"
#include "screen_window.h"

#include <QNetworkAccessManager>
#include <QSettings>
#include <QTemporaryDir>

using namespace scriva;
using namespace scriva::test;
using namespace std::chrono_literals;

// Each move happens in the event loop, so every step waits for the navigator's current screen to
// change before it casts the state: no saved number leads to login, a login leads to home and
// saves the number, and a logout leads back.
TEST(Navigation, SplashLoginHomeLogout) {
    constexpr char kMobile[] = "9123400005";
    // A PATCH gets an empty object and any other request a record whose dicto_status is HomePage,
    // whatever number it asks for.
    ScriptedHttpServer server([](const RecordedRequest& r) {
        return ScriptedReply::json(r.method == "PATCH" ? "{}" : R"({"dicto_status":"HomePage"})");
    });
    QTemporaryDir dir;
    const QString prefs = dir.filePath(QStringLiteral("prefs.ini"));
    PreferenceStore::setBackendForTesting([prefs] { return std::make_unique<QSettings>(prefs, QSettings::IniFormat); });

    QNetworkAccessManager network;
    int finishedReplies = 0;
    // The signal also fires for replies that end in an error, so the count can catch up with the
    // server's request count at the end.
    QObject::connect(&network, &QNetworkAccessManager::finished, [&] { ++finishedReplies; });
    FakeConnectivity connectivity;
    AppServices services;
    services.network = &network;
    services.connectivity = &connectivity;
    services.configuration.databaseBaseUrl = server.baseUrl();
    SessionLink link(&network, server.baseUrl(), services.configuration.requestDeadline);
    services.session = &link;

    ScreenWindow screen("SplashScreen", nullptr, ScreenWindow::NoScreen);
    // Declared after the window, so it is destroyed first and leaves the content item while that
    // still exists.
    QQuickItem host(screen.window.contentItem());
    host.setSize(QSizeF(550, 450));
    {
        // The inner block destroys the navigator while the host, the services, the link and the
        // network it was given still exist.
        ScreenNavigator navigator(screen.engine);
        registerScreens(navigator, services);
        navigator.setHost(&host);
        ASSERT_TRUE(navigator.replaceWith(QStringLiteral("SplashScreen")));

        // Nothing saved: the login screen, after the splash screen's wait.
        ASSERT_TRUE(spinUntil([&] { return navigator.currentScreen() == QLatin1String("LoginPage"); }, 10s));
        auto* login = qobject_cast<LoginPage*>(navigator.currentState());
        ASSERT_TRUE(login);
        login->setMobileNumber(QString::fromLatin1(kMobile));
        login->login();
        ASSERT_TRUE(spinUntil([&] { return navigator.currentScreen() == QLatin1String("HomePage"); }));
        auto* home = qobject_cast<HomePageState*>(navigator.currentState());
        ASSERT_TRUE(home);
        // The session appears some time after the screen becomes current, so the logout has to
        // wait for it.
        ASSERT_TRUE(spinUntil([&] { return home->session(); }));
        EXPECT_EQ(QSettings(prefs, QSettings::IniFormat).value(kUserMobileKey).toString(), QLatin1String(kMobile));

        // Logout: the login screen again, with the number in its field; the
        // first visit's teardown ran once (one lone "offline" write).
        server.clear();
        home->startLogout();
        ASSERT_TRUE(spinUntil([&] { return navigator.currentScreen() == QLatin1String("LoginPage"); }));
        auto* again = qobject_cast<LoginPage*>(navigator.currentState());
        ASSERT_TRUE(again);
        EXPECT_EQ(again->mobileNumber(), QLatin1String(kMobile));
        // The whole body is compared, so a write that sets further keys beside "offline", as the
        // login's status write does, adds nothing to the count.
        const auto loneOfflineWrites = [&] {
            int count = 0;
            for (const auto& r : server.requests()) count += r.method == "PATCH" && r.body == R"({"connectionStatus":"offline"})";
            return count;
        };
        EXPECT_TRUE(spinUntil([&] { return loneOfflineWrites() == 1; }));
        // The wait above ends as soon as the count is 1. A second teardown would need a little
        // longer to show, and would make it 2.
        spin(300ms);
        EXPECT_EQ(loneOfflineWrites(), 1);
    }
    // Requests still under way finish before the network goes.
    (void)spinUntil([&] { return finishedReplies >= int(server.requests().size()); });
    // The factory is static and would outlast this test, still naming a file in the temporary
    // directory that is about to be removed.
    PreferenceStore::setBackendForTesting({});
}
