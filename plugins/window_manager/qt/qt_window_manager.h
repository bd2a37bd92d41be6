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
