#pragma once

#include "app_services.h"

#include <QCoro/QCoroTask>

#include <functional>

namespace scriva {

class ScreenNavigator;

namespace runtime {
class QtEngine;
}

// Adds the application's screens to the navigator; the screens get the
// services they use from AppServices (which lives as long as the navigator).
using ScreenRegistration = std::function<void(ScreenNavigator&, AppServices&)>;

// The application's entry point, run by the runtime once the host has
// registered the plug-ins. Prepares, in order, the toolkit, the Firebase
// client, the catalogue and the window manager, starts the window preparation
// and then MyDesktopApp. When the configuration, the Firebase client or the
// window manager fails, it shows why and the program ends with exit code 1.
QCoro::Task<> main(runtime::QtEngine& engine, ScreenRegistration registerScreens = {});

}  // namespace scriva
