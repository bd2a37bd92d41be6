#pragma once

// Stand-ins for the main window and the connectivity monitor, which need a
// real desktop session; they record what the home screen asks of them.
#include "connectivity.h"
#include "main_window.h"

namespace scriva::test {

class FakeMainWindow : public MainWindow {
public:
    int minimizeCalls = 0;
    int destroyCalls = 0;
    bool preventClose = true;

    void minimize() override { ++minimizeCalls; }
    bool isPreventClose() override { return preventClose; }
    void destroy() override { ++destroyCalls; }
    void requestClose() { emit closeRequested(); }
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
