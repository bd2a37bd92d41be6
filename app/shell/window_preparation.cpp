/*
 * Drives the window manager through preparing, centring, raising and closing the main window.
 * prepareWindow creates the platform window first, and its last step, windowReadyAction, turns on
 * the close interception that closeWindow later tests. Centring throws when it has no screen or
 * position to work with, and that exception ends the preparation before the window is shown.
 */
#include "window_preparation.h"

#include "centring.h"
#include "shell_log.h"

#include <QLoggingCategory>

#include <stdexcept>

namespace scriva {

void centreWindow(WindowManager& windowManager, ScreenInfo* screenInfo) {
    if (!screenInfo) throw std::runtime_error("no screen information to centre the window with");
    // Reads the size back from the window, so callers set the size first.
    const std::optional<QPointF> position = centredPosition(
        windowManager.getBounds().size(), screenInfo->getAllDisplays(), screenInfo->getCursorScreenPoint());
    if (!position) throw std::runtime_error("no display to centre the window on");
    windowManager.setPosition(*position);
}

void prepareWindow(WindowManager& windowManager, ScreenInfo* screenInfo) {
    windowManager.createPlatformWindow();
    windowManager.setTitleBarStyle(TitleBarStyle::Normal, true);
    // Leaves any special window state first, so that the size set below and the bounds
    // centreWindow reads belong to a normal window.
    if (windowManager.isFullScreen()) windowManager.setFullScreen(false);
    if (windowManager.isMaximized()) windowManager.unmaximize();
    if (windowManager.isMinimized()) windowManager.restore();
    windowManager.setSize(MainWindowSettings::size);
    centreWindow(windowManager, screenInfo);
    // Equal limits pin the window to 550 by 450.
    windowManager.setMinimumSize(MainWindowSettings::size);
    windowManager.setMaximumSize(MainWindowSettings::size);
    windowManager.setBackgroundColor(MainWindowSettings::background());
    windowManager.setSkipTaskbar(false);
    windowManager.setTitle(MainWindowSettings::title());
    windowReadyAction(windowManager);
}

void windowReadyAction(WindowManager& windowManager) {
    windowManager.setPreventClose(true);
    windowManager.show();
    windowManager.focus();
    windowManager.setResizable(false);
    windowManager.setMaximizable(false);
}

void bringWindowForward(WindowManager& windowManager) {
    if (windowManager.isMinimized()) windowManager.restore();
    windowManager.show();  // raises and activates, too
    windowManager.focus();
}

void bringQuestionsForward(ProxyCredentials& credentials, WindowManager& windowManager) {
    // The window manager is the connection's context object, so the connection ends with it and
    // the captured reference is not used afterwards.
    QObject::connect(&credentials, &ProxyCredentials::credentialsWanted, &windowManager, [&windowManager] {
        // Qt does not support exceptions leaving a slot, so a failure is logged here.
        try {
            bringWindowForward(windowManager);
        } catch (const std::exception& error) {
            qCWarning(lcShell).noquote() << "Bringing the question forward stopped:" << error.what();
        }
    });
}

void closeWindow(WindowManager& windowManager) {
    if (windowManager.isPreventClose()) {
        // Nothing is closed here: the outcome rests with whatever is connected to the signal.
        emit windowManager.closeRequested();
    } else {
        windowManager.destroy();
    }
}

}  // namespace scriva
