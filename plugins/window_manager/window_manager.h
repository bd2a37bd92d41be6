#pragma once

#include "interfaces_export.h"

#include <QColor>
#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>

namespace scriva {

enum class TitleBarStyle { Normal, Hidden };

// Control of the main window, in logical pixels. Every operation completes
// when the window system has carried it out.
class SCRIVA_PLUGIN_INTERFACES_EXPORT WindowManager : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~WindowManager() override = default;

    virtual QCoro::Task<> ensureInitialized() = 0;
    virtual QCoro::Task<> waitUntilReadyToShow() = 0;
    virtual QCoro::Task<> setTitleBarStyle(TitleBarStyle style, bool windowButtonsVisible) = 0;

    virtual QCoro::Task<bool> isFullScreen() = 0;
    virtual QCoro::Task<bool> isMaximized() = 0;
    virtual QCoro::Task<bool> isMinimized() = 0;
    virtual QCoro::Task<> setFullScreen(bool fullScreen) = 0;
    virtual QCoro::Task<> unmaximize() = 0;
    virtual QCoro::Task<> restore() = 0;

    virtual QCoro::Task<> setSize(QSizeF size) = 0;
    virtual QCoro::Task<QRectF> getBounds() = 0;
    virtual QCoro::Task<> setPosition(QPointF topLeft) = 0;
    virtual QCoro::Task<> setMinimumSize(QSizeF size) = 0;
    virtual QCoro::Task<> setMaximumSize(QSizeF size) = 0;

    virtual QCoro::Task<> setBackgroundColor(QColor color) = 0;
    virtual QCoro::Task<> setSkipTaskbar(bool skip) = 0;
    virtual QCoro::Task<> setTitle(QString title) = 0;

    // While close interception is on, a close request emits closeRequested()
    // instead of closing the window.
    virtual QCoro::Task<> setPreventClose(bool prevent) = 0;
    virtual QCoro::Task<bool> isPreventClose() = 0;

    virtual QCoro::Task<> show() = 0;  // activated; a minimised window is restored first
    virtual QCoro::Task<> focus() = 0;
    virtual QCoro::Task<> minimize() = 0;
    virtual QCoro::Task<> destroy() = 0;
    virtual QCoro::Task<> setResizable(bool resizable) = 0;
    virtual QCoro::Task<> setMaximizable(bool maximizable) = 0;

signals:
    void closeRequested();
};

}  // namespace scriva
