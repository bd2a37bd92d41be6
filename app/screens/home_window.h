#pragma once

#include <QObject>
#include <QPointer>

#include "window_manager.h"

namespace scriva {

// The calls the home screen makes on the main window: minimise it once the
// phone connects, and on a close request, check the interception and destroy it.
class HomeWindow : public QObject {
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
class ManagedHomeWindow : public HomeWindow {
    Q_OBJECT
public:
    explicit ManagedHomeWindow(WindowManager& manager, QObject* parent = nullptr);
    void minimize() override;
    bool isPreventClose() override;
    void destroy() override;

private:
    QPointer<WindowManager> m_manager;
};

}  // namespace scriva
