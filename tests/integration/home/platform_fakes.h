#pragma once

// Stand-ins for the window manager and the connectivity monitor, which need a
// real desktop session; they record what the home screen asks of them.
#include "connectivity.h"
#include "window_manager.h"

namespace scriva::test {

class FakeWindowManager : public WindowManager {
public:
    int minimizeCalls = 0;
    int destroyCalls = 0;
    bool preventClose = true;

    QCoro::Task<> minimize() override { ++minimizeCalls; co_return; }
    QCoro::Task<> destroy() override { ++destroyCalls; co_return; }
    QCoro::Task<bool> isPreventClose() override { co_return preventClose; }
    void requestClose() { emit closeRequested(); }

    QCoro::Task<> ensureInitialized() override { co_return; }
    QCoro::Task<> waitUntilReadyToShow() override { co_return; }
    QCoro::Task<> setTitleBarStyle(TitleBarStyle, bool) override { co_return; }
    QCoro::Task<bool> isFullScreen() override { co_return false; }
    QCoro::Task<bool> isMaximized() override { co_return false; }
    QCoro::Task<bool> isMinimized() override { co_return false; }
    QCoro::Task<> setFullScreen(bool) override { co_return; }
    QCoro::Task<> unmaximize() override { co_return; }
    QCoro::Task<> restore() override { co_return; }
    QCoro::Task<> setSize(QSizeF) override { co_return; }
    QCoro::Task<QRectF> getBounds() override { co_return QRectF(); }
    QCoro::Task<> setPosition(QPointF) override { co_return; }
    QCoro::Task<> setMinimumSize(QSizeF) override { co_return; }
    QCoro::Task<> setMaximumSize(QSizeF) override { co_return; }
    QCoro::Task<> setBackgroundColor(QColor) override { co_return; }
    QCoro::Task<> setSkipTaskbar(bool) override { co_return; }
    QCoro::Task<> setTitle(QString) override { co_return; }
    QCoro::Task<> setPreventClose(bool prevent) override { preventClose = prevent; co_return; }
    QCoro::Task<> show() override { co_return; }
    QCoro::Task<> focus() override { co_return; }
    QCoro::Task<> setResizable(bool) override { co_return; }
    QCoro::Task<> setMaximizable(bool) override { co_return; }
};

class FakeConnectivity : public Connectivity {
public:
    QList<ConnectivityKind> current{ConnectivityKind::Wifi};
    int queries = 0;

    QCoro::Task<QList<ConnectivityKind>> checkConnectivity() override {
        ++queries;
        co_return current;
    }
    void change(QList<ConnectivityKind> kinds) {
        current = kinds;
        emit connectivityChanged(kinds);
    }
};

}  // namespace scriva::test
