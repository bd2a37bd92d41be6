#pragma once

#include "window_control.h"
#include "window_manager.h"

namespace scriva {

namespace runtime {
class PluginRegistrar;
}

// The window manager on Windows: the Win32 window control on the host's
// top-level window, whose messages it sees first through the registrar.
class Win32WindowManager final : public WindowManager {
    Q_OBJECT
public:
    explicit Win32WindowManager(runtime::PluginRegistrar& registrar, QObject* parent = nullptr);

    QCoro::Task<> ensureInitialized() override;
    QCoro::Task<> waitUntilReadyToShow() override;
    QCoro::Task<> setTitleBarStyle(TitleBarStyle style, bool windowButtonsVisible) override;

    QCoro::Task<bool> isFullScreen() override;
    QCoro::Task<bool> isMaximized() override;
    QCoro::Task<bool> isMinimized() override;
    QCoro::Task<> setFullScreen(bool fullScreen) override;
    QCoro::Task<> unmaximize() override;
    QCoro::Task<> restore() override;

    QCoro::Task<> setSize(QSizeF size) override;
    QCoro::Task<QRectF> getBounds() override;
    QCoro::Task<> setPosition(QPointF topLeft) override;
    QCoro::Task<> setMinimumSize(QSizeF size) override;
    QCoro::Task<> setMaximumSize(QSizeF size) override;

    QCoro::Task<> setBackgroundColor(QColor color) override;
    QCoro::Task<> setSkipTaskbar(bool skip) override;
    QCoro::Task<> setTitle(QString title) override;

    QCoro::Task<> setPreventClose(bool prevent) override;
    QCoro::Task<bool> isPreventClose() override;

    QCoro::Task<> show() override;
    QCoro::Task<> focus() override;
    QCoro::Task<> minimize() override;
    QCoro::Task<> destroy() override;
    QCoro::Task<> setResizable(bool resizable) override;
    QCoro::Task<> setMaximizable(bool maximizable) override;

private:
    win32::WindowControl m_control;
};

}  // namespace scriva
