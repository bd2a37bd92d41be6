/*
 * Registers SplashScreen as bare QML with an empty state factory, so the navigator passes it no
 * screenState.
 */
#include "placeholder_screens.h"

#include "screen_navigator.h"

namespace scriva {

void registerPlaceholderScreens(ScreenNavigator& navigator) {
    navigator.registerScreen(QStringLiteral("SplashScreen"),
                             {QUrl(QStringLiteral("qrc:/scriva/shell/SplashScreen.qml")), {}});
}

}  // namespace scriva
