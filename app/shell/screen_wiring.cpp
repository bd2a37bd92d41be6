/*
 * Registers three screens whose factories hand each new state its services and turn its navigation
 * signals into replaceWith calls: splash leads to home or login, login to home, and home back to
 * login. The mobile number travels as a screen property. The home factory also ties the state to
 * the tray in both directions: state updates are pushed to the tray, and the tray's menu actions
 * call back into the state. The factories run at each opening, so the services they refer to must
 * outlive the navigator's use of them.
 */
#include "screen_wiring.h"

#include "app_services.h"
#include "desktop_presence.h"
#include "home_page_state.h"
#include "login_page.h"
#include "process_exit.h"
#include "screen_navigator.h"
#include "splash_screen.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QPointer>

#include <memory>

namespace scriva {

namespace {

// The name fills %1, so "HomePage" gives qrc:/Scriva/Screens/HomePage.qml.
QUrl screenQml(const char* name) {
    return QUrl(QStringLiteral("qrc:/Scriva/Screens/%1.qml").arg(QLatin1String(name)));
}

// The tray follows the home screen's states (the phone, whether a dictated
// text can be typed, and the user's say over typing, which its menu gives),
// in the home screen's words.
void followHomeInTray(DesktopPresence* presence, HomePageState* home) {
    if (!presence) return;
    // The last restWaiting value seen, shared because the lambda is copied into the connection
    // below. Only a change from false to true notifies: the sequence false, true, true, false,
    // true gives two notifications.
    auto restWaited = std::make_shared<bool>(false);
    const auto show = [presence, home, restWaited] {
        const HomeFields& fields = home->fields();
        const TrayPresence tray = trayPresenceFor(*home);
        presence->setPresence(tray.presence, tray.reason);
        presence->setTypingControls({.available = true,
                                     .paused = fields.typingPaused,
                                     .restWaiting = fields.restWaiting,
                                     .pasting = fields.pasting,
                                     .recentTexts = home->recentTextLabels()});
        // Once per pause of a text, where the desktop shows notifications.
        if (fields.restWaiting && !*restWaited) presence->notify(home->typingBlockedNotice());
        *restWaited = fields.restWaiting;
    };
    // The tray can outlive this home screen, so its menu actions check the guard and do nothing
    // once the state is deleted.
    QPointer<HomePageState> guard(home);
    presence->attachTyping({
        .setPaused = [guard](bool paused) { if (guard) guard->setTypingPaused(paused); },
        .typeRestHere = [guard] { if (guard) guard->typeRestHere(); },
        .discardRest = [guard] { if (guard) guard->discardRest(); },
        .setPasting = [guard](bool pasting) { if (guard) guard->setPasting(pasting); },
        .copyRecentText =
            [guard](int index) {
                if (!guard) return;
                if (const auto text = guard->recentText(index)) QGuiApplication::clipboard()->setText(*text);
            },
    });
    // Fills the tray at once, while the state is still being made and not yet activated;
    // screenUpdated covers later changes.
    show();
    QObject::connect(home, &HomePageState::screenUpdated, home, show);
    // By the time destroyed is emitted the HomePageState part is gone, so the handler touches only
    // the tray.
    QObject::connect(home, &QObject::destroyed, presence, [presence] {
        presence->detachTyping();
        presence->setPresence(SessionPresence::NotSignedIn);
    });
}

}  // namespace

// The first match wins, so the order sets the priority. With typingPaused and restWaiting both
// true the result is Paused with no reason, and a typingBlock shows only once the phone is
// connected; before that the tray reports WaitingForPhone.
TrayPresence trayPresenceFor(const HomePageState& home) {
    const HomeFields& fields = home.fields();
    if (fields.typingUnavailable) {
        return {SessionPresence::TypingImpossible, HomePageState::unavailableTitle(*fields.typingUnavailable)};
    }
    if (fields.typingPaused) return {SessionPresence::Paused, {}};
    if (fields.restWaiting) return {SessionPresence::TextWaits, home.typingBlockedNotice()};
    if (!fields.isConnected()) return {SessionPresence::WaitingForPhone, {}};
    if (fields.typingBlock) return {SessionPresence::TypingImpossible, home.typingBlockedNotice()};
    return {SessionPresence::Connected, {}};
}

void registerScreens(ScreenNavigator& navigator, AppServices& services) {
    // The session and the window are captured by value, so the session link and window manager
    // must be in services before this call. Connectivity, keyboard, presence and transport are
    // read through the reference when a screen opens.
    SessionLink* session = services.session;
    // The main window as every screen sees it (its close requests; minimise and destroy for home).
    MainWindow* window = services.windowManager ? new ManagedMainWindow(*services.windowManager, &navigator) : nullptr;
    const EndProgram endProgram = [](int exitCode) { endProcess(exitCode); };
    QPointer<ScreenNavigator> nav(&navigator);

    navigator.registerScreen(
        QStringLiteral("SplashScreen"),
        {screenQml("SplashScreen"), [&services, window, endProgram, nav](const QVariantMap&) -> ScreenState* {
             SplashServices splash{services.connectivity, window, endProgram};
             auto* state = new SplashScreen(splash);
             QObject::connect(state, &SplashScreen::homeScreenRequested, state, [nav](const QString& number) {
                 if (nav) nav->replaceWith(QStringLiteral("HomePage"), {{QStringLiteral("mobileNumber"), number}});
             });
             QObject::connect(state, &SplashScreen::loginScreenRequested, state, [nav] {
                 if (nav) nav->replaceWith(QStringLiteral("LoginPage"));
             });
             return state;
         }});

    navigator.registerScreen(
        QStringLiteral("LoginPage"),
        {screenQml("LoginPage"), [session, window, endProgram, nav](const QVariantMap& properties) -> ScreenState* {
             LoginServices login{session, window, endProgram};
             // Splash opens this page without a number, which gives an empty string here; home
             // passes its number back.
             auto* state = new LoginPage(login, properties.value(QStringLiteral("mobileNumber")).toString());
             QObject::connect(state, &LoginPage::homeScreenRequested, state, [nav](const QString& number) {
                 if (nav) nav->replaceWith(QStringLiteral("HomePage"), {{QStringLiteral("mobileNumber"), number}});
             });
             return state;
         }});

    navigator.registerScreen(
        QStringLiteral("HomePage"),
        {screenQml("HomePage"), [&services, session, window, nav](const QVariantMap& properties) -> ScreenState* {
             HomeServices home;
             home.session = session;
             home.connectivity = services.connectivity;
             home.keyboard = services.keyboard;
             home.transport = services.configuration.transport;
             auto* state = new HomePageState(properties.value(QStringLiteral("mobileNumber")).toString(), home, window);
             // Done at each opening because every HomePage gets a new state; the link to the tray
             // ends when that state is destroyed.
             followHomeInTray(services.presence, state);
             QObject::connect(state, &HomePageState::loginScreenRequested, state, [nav](const QString& number) {
                 if (nav) nav->replaceWith(QStringLiteral("LoginPage"), {{QStringLiteral("mobileNumber"), number}});
             });
             return state;
         }});
}

}  // namespace scriva
