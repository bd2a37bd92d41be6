#pragma once

namespace scriva {

class ScreenNavigator;
struct AppServices;

// Adds SplashScreen, LoginPage and HomePage to the navigator (SplashScreen
// over the shell's stand-in), and the QML types they use.
void registerScreens(ScreenNavigator& navigator, AppServices& services);

}  // namespace scriva
