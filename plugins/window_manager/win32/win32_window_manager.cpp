#include "win32_window_manager.h"

#include "plugin_registrar.h"

#include <QQuickWindow>

namespace scriva {

Win32WindowManager::Win32WindowManager(runtime::PluginRegistrar& registrar, QObject* parent)
    : WindowManager(parent), m_control([view = &registrar.view()] {
          return ::GetAncestor(reinterpret_cast<HWND>(view->winId()), GA_ROOT);
      }) {
    m_control.SetCloseRequestedHandler([this] { emit closeRequested(); });
    registrar.addTopLevelMessageHandler([this](const runtime::TopLevelMessage& m) -> std::optional<std::intptr_t> {
        const auto result = m_control.HandleTopLevelMessage(reinterpret_cast<HWND>(m.window), m.message,
                                                            static_cast<WPARAM>(m.wparam),
                                                            static_cast<LPARAM>(m.lparam));
        if (!result) return std::nullopt;
        return static_cast<std::intptr_t>(*result);
    });
}

QCoro::Task<> Win32WindowManager::ensureInitialized() {
    m_control.ScaleFactor();  // throws when there is no window yet
    co_return;
}

QCoro::Task<> Win32WindowManager::waitUntilReadyToShow() { co_return; }

QCoro::Task<> Win32WindowManager::setTitleBarStyle(TitleBarStyle style, bool windowButtonsVisible) {
    m_control.SetTitleBarStyle(style == TitleBarStyle::Hidden, windowButtonsVisible);
    co_return;
}

QCoro::Task<bool> Win32WindowManager::isFullScreen() { co_return m_control.IsFullScreen(); }
QCoro::Task<bool> Win32WindowManager::isMaximized() { co_return m_control.IsMaximized(); }
QCoro::Task<bool> Win32WindowManager::isMinimized() { co_return m_control.IsMinimized(); }

QCoro::Task<> Win32WindowManager::setFullScreen(bool fullScreen) {
    m_control.SetFullScreen(fullScreen);
    co_return;
}

QCoro::Task<> Win32WindowManager::unmaximize() {
    m_control.Unmaximize();
    co_return;
}

QCoro::Task<> Win32WindowManager::restore() {
    m_control.Restore();
    co_return;
}

QCoro::Task<> Win32WindowManager::setSize(QSizeF size) {
    m_control.SetSize(size.width(), size.height());
    co_return;
}

QCoro::Task<QRectF> Win32WindowManager::getBounds() {
    const win32::LogicalRect bounds = m_control.GetBounds();
    co_return QRectF(bounds.x, bounds.y, bounds.width, bounds.height);
}

QCoro::Task<> Win32WindowManager::setPosition(QPointF topLeft) {
    m_control.SetPosition(topLeft.x(), topLeft.y());
    co_return;
}

QCoro::Task<> Win32WindowManager::setMinimumSize(QSizeF size) {
    m_control.SetMinimumSize(size.width(), size.height());
    co_return;
}

QCoro::Task<> Win32WindowManager::setMaximumSize(QSizeF size) {
    m_control.SetMaximumSize(size.width(), size.height());
    co_return;
}

QCoro::Task<> Win32WindowManager::setBackgroundColor(QColor color) {
    m_control.SetBackgroundColor(static_cast<BYTE>(color.alpha()), static_cast<BYTE>(color.red()),
                                 static_cast<BYTE>(color.green()), static_cast<BYTE>(color.blue()));
    co_return;
}

QCoro::Task<> Win32WindowManager::setSkipTaskbar(bool skip) {
    m_control.SetSkipTaskbar(skip);
    co_return;
}

QCoro::Task<> Win32WindowManager::setTitle(QString title) {
    m_control.SetTitle(title.toStdWString());
    co_return;
}

QCoro::Task<> Win32WindowManager::setPreventClose(bool prevent) {
    m_control.SetPreventClose(prevent);
    co_return;
}

QCoro::Task<bool> Win32WindowManager::isPreventClose() { co_return m_control.IsPreventClose(); }

QCoro::Task<> Win32WindowManager::show() {
    m_control.Show();
    co_return;
}

QCoro::Task<> Win32WindowManager::focus() {
    m_control.Focus();
    co_return;
}

QCoro::Task<> Win32WindowManager::minimize() {
    m_control.Minimize();
    co_return;
}

QCoro::Task<> Win32WindowManager::destroy() {
    m_control.Destroy();
    co_return;
}

QCoro::Task<> Win32WindowManager::setResizable(bool resizable) {
    m_control.SetResizable(resizable);
    co_return;
}

QCoro::Task<> Win32WindowManager::setMaximizable(bool maximizable) {
    m_control.SetMaximizable(maximizable);
    co_return;
}

}  // namespace scriva
