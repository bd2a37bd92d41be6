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

void Win32WindowManager::ensureInitialized() {
    m_control.ScaleFactor();  // throws when there is no window yet
}

void Win32WindowManager::createPlatformWindow() {}  // the host made the native window before the plug-in

void Win32WindowManager::setTitleBarStyle(TitleBarStyle style, bool windowButtonsVisible) {
    m_control.SetTitleBarStyle(style == TitleBarStyle::Hidden, windowButtonsVisible);
}

bool Win32WindowManager::isFullScreen() { return m_control.IsFullScreen(); }
bool Win32WindowManager::isMaximized() { return m_control.IsMaximized(); }
bool Win32WindowManager::isMinimized() { return m_control.IsMinimized(); }

void Win32WindowManager::setFullScreen(bool fullScreen) {
    m_control.SetFullScreen(fullScreen);
}

void Win32WindowManager::unmaximize() {
    m_control.Unmaximize();
}

void Win32WindowManager::restore() {
    m_control.Restore();
}

void Win32WindowManager::setSize(QSizeF size) {
    m_control.SetSize(size.width(), size.height());
}

QRectF Win32WindowManager::getBounds() {
    const win32::LogicalRect bounds = m_control.GetBounds();
    return QRectF(bounds.x, bounds.y, bounds.width, bounds.height);
}

void Win32WindowManager::setPosition(QPointF topLeft) {
    m_control.SetPosition(topLeft.x(), topLeft.y());
}

void Win32WindowManager::setMinimumSize(QSizeF size) {
    m_control.SetMinimumSize(size.width(), size.height());
}

void Win32WindowManager::setMaximumSize(QSizeF size) {
    m_control.SetMaximumSize(size.width(), size.height());
}

void Win32WindowManager::setBackgroundColor(QColor color) {
    m_control.SetBackgroundColor(static_cast<BYTE>(color.alpha()), static_cast<BYTE>(color.red()),
                                 static_cast<BYTE>(color.green()), static_cast<BYTE>(color.blue()));
}

void Win32WindowManager::setSkipTaskbar(bool skip) {
    m_control.SetSkipTaskbar(skip);
}

void Win32WindowManager::setTitle(QString title) {
    m_control.SetTitle(title.toStdWString());
}

void Win32WindowManager::setPreventClose(bool prevent) {
    m_control.SetPreventClose(prevent);
}

bool Win32WindowManager::isPreventClose() { return m_control.IsPreventClose(); }

void Win32WindowManager::show() {
    m_control.Show();
}

void Win32WindowManager::focus() {
    m_control.Focus();
}

void Win32WindowManager::minimize() {
    m_control.Minimize();
}

void Win32WindowManager::destroy() {
    m_control.Destroy();
}

void Win32WindowManager::setResizable(bool resizable) {
    m_control.SetResizable(resizable);
}

void Win32WindowManager::setMaximizable(bool maximizable) {
    m_control.SetMaximizable(maximizable);
}

}  // namespace scriva
