#pragma once

namespace scriva {

class ScreenNavigator;

// The shell's own stand-in for the first screen: the logo and the starting
// notice, without the start-up check. The screens library registers the real
// SplashScreen over it.
void registerPlaceholderScreens(ScreenNavigator& navigator);

}  // namespace scriva
