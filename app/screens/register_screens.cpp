#include "register_screens.h"

#include "app_services.h"
#include "desktop_presence.h"
#include "home_screen.h"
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

// The one session link of the process, made with the navigator and gone with it.
class SessionLinkHolder : public QObject {
public:
    SessionLinkHolder(QNetworkAccessManager* network, const Configuration& configuration, QObject* parent)
        : QObject(parent), link(network, configuration.databaseBaseUrl, configuration.requestDeadline) {}
    SessionLink link;
};

QUrl screenQml(const char* name) {
    return QUrl(QStringLiteral("qrc:/Scriva/Screens/%1.qml").arg(QLatin1String(name)));
}

// The tray follows the home screen: the phone, whether a dictated text can
// be typed, and the user's say over typing, which its menu gives.
void followHomeInTray(DesktopPresence* presence, HomeScreen* screen) {
    if (!presence) return;
    HomePageState* home = screen->homeState();
    auto restWaited = std::make_shared<bool>(false);
    const auto show = [presence, home, restWaited] {
        if (const QString unavailable = home->typingUnavailableTitle(); !unavailable.isEmpty()) {
            presence->setPresence(SessionPresence::TypingImpossible, unavailable);
        } else if (home->typingPaused()) {
            presence->setPresence(SessionPresence::Paused);
        } else if (home->restWaiting()) {
            presence->setPresence(SessionPresence::TextWaits, home->typingBlockedNotice());
        } else if (!home->isConnected()) {
            presence->setPresence(SessionPresence::WaitingForPhone);
        } else if (const QString blocked = home->typingBlockedNotice(); !blocked.isEmpty()) {
            presence->setPresence(SessionPresence::TypingImpossible, blocked);
        } else {
            presence->setPresence(SessionPresence::Connected);
        }
        presence->setTypingControls({.available = true,
                                     .paused = home->typingPaused(),
                                     .restWaiting = home->restWaiting(),
                                     .pasting = home->pasting(),
                                     .recentTexts = home->recentTexts().labels()});
        // Once per pause of a text, where the desktop shows notifications.
        if (home->restWaiting() && !*restWaited) presence->notify(home->typingBlockedNotice());
        *restWaited = home->restWaiting();
    };
    QPointer<HomePageState> guard(home);
    presence->attachTyping({
        .setPaused = [guard](bool paused) { if (guard) guard->setTypingPaused(paused); },
        .typeRestHere = [guard] { if (guard) guard->typeRestHere(); },
        .discardRest = [guard] { if (guard) guard->discardRest(); },
        .setPasting = [guard](bool pasting) { if (guard) guard->setPasting(pasting); },
        .copyRecentText =
            [guard](int index) {
                if (!guard) return;
                if (const auto text = guard->recentTexts().at(index)) QGuiApplication::clipboard()->setText(*text);
            },
    });
    show();
    QObject::connect(home, &HomePageState::screenUpdated, screen, show);
    QObject::connect(screen, &QObject::destroyed, presence, [presence] {
        presence->detachTyping();
        presence->setPresence(SessionPresence::NotSignedIn);
    });
}

}  // namespace

void registerScreens(ScreenNavigator& navigator, AppServices& services) {
    auto* holder = new SessionLinkHolder(services.network, services.configuration, &navigator);
    SessionLink* session = &holder->link;
    // The main window as every screen sees it (its close requests; minimise and destroy for home).
    HomeWindow* window = services.windowManager ? new ManagedHomeWindow(*services.windowManager, &navigator) : nullptr;
    const EndProgram endProgram = [](int exitCode) { endProcess(exitCode); };
    QPointer<ScreenNavigator> nav(&navigator);

    navigator.registerScreen(
        QStringLiteral("SplashScreen"),
        {screenQml("SplashScreen"), [&services, window, endProgram, nav](const QVariantMap&) -> QObject* {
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
        {screenQml("LoginPage"), [session, window, endProgram, nav](const QVariantMap& properties) -> QObject* {
             LoginServices login{session, window, endProgram};
             auto* state = new LoginPage(login, properties.value(QStringLiteral("mobileNumber")).toString());
             QObject::connect(state, &LoginPage::homeScreenRequested, state, [nav](const QString& number) {
                 if (nav) nav->replaceWith(QStringLiteral("HomePage"), {{QStringLiteral("mobileNumber"), number}});
             });
             return state;
         }});

    navigator.registerScreen(
        QStringLiteral("HomePage"),
        {screenQml("HomePage"), [&services, session, window, nav](const QVariantMap& properties) -> QObject* {
             HomeServices home;
             home.session = session;
             home.window = window;
             home.connectivity = services.connectivity;
             home.transport = services.configuration.transport;
             auto* state = new HomeScreen(properties.value(QStringLiteral("mobileNumber")).toString(), home);
             followHomeInTray(services.presence, state);
             QObject::connect(state, &HomeScreen::loginScreenRequested, state, [nav](const QString& number) {
                 if (nav) nav->replaceWith(QStringLiteral("LoginPage"), {{QStringLiteral("mobileNumber"), number}});
             });
             return state;
         }});
}

}  // namespace scriva
