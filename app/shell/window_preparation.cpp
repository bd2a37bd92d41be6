#include "window_preparation.h"

#include "centring.h"
#include "shell_log.h"

#include <QLoggingCategory>
#include <QPointer>

#include <stdexcept>

namespace scriva {

namespace {

// The window manager can go away while a step waits (at shutdown).
void ensureAlive(const QPointer<WindowManager>& windowManager) {
    if (!windowManager) throw std::runtime_error("the window manager is gone");
}

QCoro::Task<> runWindowReadyAction(QPointer<WindowManager> windowManager) {
    try {
        co_await windowReadyAction(*windowManager);
    } catch (const std::exception& error) {
        qCWarning(lcShell).noquote() << "Window-ready action stopped:" << error.what();
    }
}

QCoro::Task<> runWindowPreparation(QPointer<WindowManager> windowManager, QPointer<ScreenInfo> screenInfo) {
    try {
        co_await prepareWindow(*windowManager, screenInfo.data());
    } catch (const std::exception& error) {
        qCWarning(lcShell).noquote() << "Window preparation stopped:" << error.what();
    }
}

QCoro::Task<> runBringingWindowForward(QPointer<WindowManager> windowManager) {
    try {
        co_await bringWindowForward(*windowManager);
    } catch (const std::exception& error) {
        qCWarning(lcShell).noquote() << "Bringing the window forward stopped:" << error.what();
    }
}

QCoro::Task<> runClosingWindow(QPointer<WindowManager> windowManager) {
    try {
        co_await closeWindow(*windowManager);
    } catch (const std::exception& error) {
        qCWarning(lcShell).noquote() << "Closing the window stopped:" << error.what();
    }
}

}  // namespace

QCoro::Task<> centreWindow(WindowManager& windowManager, ScreenInfo* screenInfo) {
    if (!screenInfo) throw std::runtime_error("no screen information to centre the window with");
    QPointer<WindowManager> guard(&windowManager);
    const QRectF bounds = co_await windowManager.getBounds();
    const QList<Display> displays = co_await screenInfo->getAllDisplays();
    const QPointF pointer = co_await screenInfo->getCursorScreenPoint();
    const std::optional<QPointF> position = centredPosition(bounds.size(), displays, pointer);
    if (!position) throw std::runtime_error("no display to centre the window on");
    ensureAlive(guard);
    co_await windowManager.setPosition(*position);
}

QCoro::Task<> prepareWindow(WindowManager& windowManager, ScreenInfo* screenInfo) {
    QPointer<WindowManager> wm(&windowManager);
    co_await wm->waitUntilReadyToShow();
    ensureAlive(wm);
    co_await wm->setTitleBarStyle(TitleBarStyle::Normal, true);
    ensureAlive(wm);
    if (co_await wm->isFullScreen()) {
        ensureAlive(wm);
        co_await wm->setFullScreen(false);
    }
    ensureAlive(wm);
    if (co_await wm->isMaximized()) {
        ensureAlive(wm);
        co_await wm->unmaximize();
    }
    ensureAlive(wm);
    if (co_await wm->isMinimized()) {
        ensureAlive(wm);
        co_await wm->restore();
    }
    ensureAlive(wm);
    co_await wm->setSize(MainWindowSettings::size);
    ensureAlive(wm);
    co_await centreWindow(*wm, screenInfo);
    ensureAlive(wm);
    co_await wm->setMinimumSize(MainWindowSettings::size);
    ensureAlive(wm);
    co_await wm->setMaximumSize(MainWindowSettings::size);
    ensureAlive(wm);
    co_await wm->setBackgroundColor(MainWindowSettings::background());
    ensureAlive(wm);
    co_await wm->setSkipTaskbar(false);
    ensureAlive(wm);
    co_await wm->setTitle(MainWindowSettings::title());
    ensureAlive(wm);
    runWindowReadyAction(wm);  // not waited for
}

QCoro::Task<> windowReadyAction(WindowManager& windowManager) {
    QPointer<WindowManager> wm(&windowManager);
    co_await wm->setPreventClose(true);
    ensureAlive(wm);
    co_await wm->show();
    ensureAlive(wm);
    co_await wm->focus();
    ensureAlive(wm);
    co_await wm->setResizable(false);
    ensureAlive(wm);
    co_await wm->setMaximizable(false);
}

QCoro::Task<> bringWindowForward(WindowManager& windowManager) {
    QPointer<WindowManager> wm(&windowManager);
    if (co_await wm->isMinimized()) {
        ensureAlive(wm);
        co_await wm->restore();
    }
    ensureAlive(wm);
    co_await wm->show();  // raises and activates, too
    ensureAlive(wm);
    co_await wm->focus();
}

QCoro::Task<> closeWindow(WindowManager& windowManager) {
    QPointer<WindowManager> wm(&windowManager);
    const bool intercepted = co_await wm->isPreventClose();
    ensureAlive(wm);
    if (intercepted) {
        emit wm->closeRequested();
    } else {
        co_await wm->destroy();
    }
}

void startWindowPreparation(WindowManager& windowManager, ScreenInfo* screenInfo) {
    runWindowPreparation(&windowManager, screenInfo);
}

void startBringingWindowForward(WindowManager& windowManager) {
    runBringingWindowForward(&windowManager);
}

void startClosingWindow(WindowManager& windowManager) {
    runClosingWindow(&windowManager);
}

}  // namespace scriva
