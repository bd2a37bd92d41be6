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

    void ensureInitialized() override;
    void createPlatformWindow() override;
    void setTitleBarStyle(TitleBarStyle style, bool windowButtonsVisible) override;

    bool isFullScreen() override;
    bool isMaximized() override;
    bool isMinimized() override;
    void setFullScreen(bool fullScreen) override;
    void unmaximize() override;
    void restore() override;

    void setSize(QSizeF size) override;
    QRectF getBounds() override;
    void setPosition(QPointF topLeft) override;
    void setMinimumSize(QSizeF size) override;
    void setMaximumSize(QSizeF size) override;

    void setBackgroundColor(QColor color) override;
    void setSkipTaskbar(bool skip) override;
    void setTitle(QString title) override;

    void setPreventClose(bool prevent) override;
    bool isPreventClose() override;

    void show() override;
    void focus() override;
    void minimize() override;
    void destroy() override;
    void setResizable(bool resizable) override;
    void setMaximizable(bool maximizable) override;

private:
    win32::WindowControl m_control;
};

}  // namespace scriva
