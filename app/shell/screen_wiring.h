#pragma once

#include "desktop_presence.h"

#include <QString>

namespace scriva {

class HomePageState;
class ScreenNavigator;
struct AppServices;

// What the tray shows of the home screen: the icon's state and the reason
// its tool tip gives (empty where the state says it all).
struct TrayPresence {
    SessionPresence presence;
    QString reason;
};
TrayPresence trayPresenceFor(const HomePageState& home);

// Adds SplashScreen, LoginPage and HomePage to the navigator, each over the
// shell's services (the session link among them), and lets the tray follow
// the home screen while it is shown.
void registerScreens(ScreenNavigator& navigator, AppServices& services);

}  // namespace scriva
