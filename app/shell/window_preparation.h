#pragma once

#include "proxy_credentials.h"
#include "screen_info.h"
#include "window_manager.h"

#include <QColor>
#include <QSizeF>
#include <QString>

namespace scriva {

// The main window: a small utility window of fixed size, in logical pixels.
struct MainWindowSettings {
    static constexpr QSizeF size{550, 450};
    static QColor background() { return QColor(255, 255, 255, 255); }
    static QString title() { return QStringLiteral("Scriva"); }
};

// Sizes, centres, limits and titles the window, in that order, and runs the
// window-ready action as its last step. A failing step ends the sequence
// there: the exception leaves the call.
void prepareWindow(WindowManager& windowManager, ScreenInfo* screenInfo);

// Close interception on, show activated, focus, not resizable, not maximisable.
void windowReadyAction(WindowManager& windowManager);

// Centres the window on the work area of the display that holds the pointer.
void centreWindow(WindowManager& windowManager, ScreenInfo* screenInfo);

// Brings the prepared window in front of the others: restored when it is
// minimised, shown, raised and focused.
void bringWindowForward(WindowManager& windowManager);

// The proxy server's question (its user name and password) is asked in the
// window, which may be minimised or hidden in the tray then: each time a
// question comes up, the window comes forward with it (bringWindowForward).
// For as long as both live.
void bringQuestionsForward(ProxyCredentials& credentials, WindowManager& windowManager);

// Closes the window as its close button does, from outside it (the tray's
// Quit): while closes are held for the application, the shown screen gets
// the close request and decides; otherwise the window is destroyed.
void closeWindow(WindowManager& windowManager);

}  // namespace scriva
