#pragma once

#include "window_manager.h"

#include <QPointer>
#include <QSize>
#include <QWindow>

namespace scriva {

// The window manager on a top-level QWindow: the view itself on Linux, where
// the view is the program's top-level window. Sizes are Qt's logical pixels.
class QtWindowManager final : public WindowManager {
    Q_OBJECT
public:
    explicit QtWindowManager(QWindow& window, QObject* parent = nullptr);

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

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWindow& window();
    void setFlag(Qt::WindowType flag, bool on);
    void applySizeLimits();
    void setState(Qt::WindowState state, bool on);

    QPointer<QWindow> m_window;
    QSize m_minimumSize;
    QSize m_maximumSize;
    bool m_resizable = true;
    bool m_preventClose = false;
    bool m_destroying = false;
};

}  // namespace scriva
