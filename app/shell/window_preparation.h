#pragma once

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

// Sizes, centres, limits and titles the window, each step waiting for the one
// before, and starts the window-ready action as its last step. A failing step
// ends the sequence there (the exception leaves the task).
QCoro::Task<> prepareWindow(WindowManager& windowManager, ScreenInfo* screenInfo);

// Close interception on, show activated, focus, not resizable, not maximisable.
QCoro::Task<> windowReadyAction(WindowManager& windowManager);

// Centres the window on the work area of the display that holds the pointer.
QCoro::Task<> centreWindow(WindowManager& windowManager, ScreenInfo* screenInfo);

// Brings the prepared window in front of the others: restored when it is
// minimised, shown, raised and focused.
QCoro::Task<> bringWindowForward(WindowManager& windowManager);

// Closes the window as its close button does, from outside it (the tray's
// Quit): while closes are held for the application, the shown screen gets
// the close request and decides; otherwise the window is destroyed.
QCoro::Task<> closeWindow(WindowManager& windowManager);

// Starts prepareWindow without waiting; a failure is logged with its step.
void startWindowPreparation(WindowManager& windowManager, ScreenInfo* screenInfo);

// Starts bringWindowForward without waiting; a failure is logged.
void startBringingWindowForward(WindowManager& windowManager);

// Starts closeWindow without waiting; a failure is logged.
void startClosingWindow(WindowManager& windowManager);

}  // namespace scriva
