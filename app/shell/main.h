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
//
// The screens library provides it as app/screens/register_screens.h:
//     namespace scriva { void registerScreens(ScreenNavigator&, AppServices&); }
// and the library's entry (app/entry) hands it over. Each screen is a QML
// file and a state factory; the first screen is MyDesktopApp::firstScreen():
//     navigator.registerScreen("HomePage",
//         {QUrl("qrc:/Scriva/Screens/HomePage.qml"), [&services](const QVariantMap& properties) {
//              return new HomePageState(services, properties.value("mobileNumber").toString());
//          }});
// The QML root receives the properties given to replaceWith, and the state
// as "screenState" (declare `required property QtObject screenState`, or the
// state's own type once it is registered with QML). Screens change with
//     ScreenNavigator.replaceWith("LoginPage", {mobileNumber: "9876543210"})   (QML)
//     navigator.replaceWith("HomePage", {{"mobileNumber", number}});         (C++)
using ScreenRegistration = std::function<void(ScreenNavigator&, AppServices&)>;

// The application's entry point, run by the runtime once the host has
// registered the plug-ins. Prepares, in order, the toolkit, the Firebase
// client, the catalogue and the window manager, starts the window preparation
// and then MyDesktopApp. When the configuration, the Firebase client or the
// window manager fails, it shows why and the program ends with exit code 1.
QCoro::Task<> main(runtime::QtEngine& engine, ScreenRegistration registerScreens);

// Opens the log file (LogFile) and says in it which program started.
void startLog();

}  // namespace scriva
