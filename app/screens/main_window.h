#pragma once

#include <QObject>
#include <QPointer>

#include "window_manager.h"

namespace scriva {

// The program's one window as the screens use it: every screen hears its
// close requests; the home screen also minimises it once the phone connects,
// and on a close request checks the interception and destroys it.
class MainWindow : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    virtual void minimize() = 0;
    virtual bool isPreventClose() = 0;
    virtual void destroy() = 0;

signals:
    void closeRequested();
};

// The home window over the window manager plug-in.
class ManagedMainWindow : public MainWindow {
    Q_OBJECT
public:
    explicit ManagedMainWindow(WindowManager& manager, QObject* parent = nullptr);
    void minimize() override;
    bool isPreventClose() override;
    void destroy() override;

private:
    QPointer<WindowManager> m_manager;
};

}  // namespace scriva
