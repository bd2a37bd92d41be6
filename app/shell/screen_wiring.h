#pragma once

namespace scriva {

class ScreenNavigator;
struct AppServices;

// Adds SplashScreen, LoginPage and HomePage to the navigator, each over the
// shell's services (the session link among them), and lets the tray follow
// the home screen while it is shown.
void registerScreens(ScreenNavigator& navigator, AppServices& services);

}  // namespace scriva
