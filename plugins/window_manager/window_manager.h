#pragma once

#include "interfaces_export.h"

#include <QColor>
#include <QObject>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>

namespace scriva {

enum class TitleBarStyle { Normal, Hidden };

// Control of the main window, in logical pixels. Every call hands its change
// to the window system and returns: nothing here waits.
class SCRIVA_PLUGIN_INTERFACES_EXPORT WindowManager : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~WindowManager() override = default;

    virtual void ensureInitialized() = 0;
    // Has the window system make the window where that is not done yet:
    // it can be shown after this.
    virtual void createPlatformWindow() = 0;
    virtual void setTitleBarStyle(TitleBarStyle style, bool windowButtonsVisible) = 0;

    virtual bool isFullScreen() = 0;
    virtual bool isMaximized() = 0;
    virtual bool isMinimized() = 0;
    virtual void setFullScreen(bool fullScreen) = 0;
    virtual void unmaximize() = 0;
    virtual void restore() = 0;

    virtual void setSize(QSizeF size) = 0;
    virtual QRectF getBounds() = 0;
    virtual void setPosition(QPointF topLeft) = 0;
    virtual void setMinimumSize(QSizeF size) = 0;
    virtual void setMaximumSize(QSizeF size) = 0;

    virtual void setBackgroundColor(QColor color) = 0;
    virtual void setSkipTaskbar(bool skip) = 0;
    virtual void setTitle(QString title) = 0;

    // While close interception is on, a close request emits closeRequested()
    // instead of closing the window.
    virtual void setPreventClose(bool prevent) = 0;
    virtual bool isPreventClose() = 0;

    virtual void show() = 0;  // activated; a minimised window is restored first
    virtual void focus() = 0;
    virtual void minimize() = 0;
    virtual void destroy() = 0;
    virtual void setResizable(bool resizable) = 0;
    virtual void setMaximizable(bool maximizable) = 0;

signals:
    void closeRequested();
};

}  // namespace scriva
