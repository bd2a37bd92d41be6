#include "qt_window_manager.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QQuickWindow>
#include <qpa/qplatformnativeinterface.h>

#include <cstdint>
#include <stdexcept>

namespace scriva {

namespace {

// X11 drops a focus request stamped earlier than the last focus change, and
// Qt stamps requests with the time of the last event it saw, which can be
// long ago for a window that sat behind others. Taking the server's time now
// is sound only when the user has just asked for this window.
void stampRequestsWithServerTimeNow(QWindow& window) {
    QPlatformNativeInterface* native = QGuiApplication::platformNativeInterface();
    QScreen* screen = window.screen();
    if (!native || !screen || QGuiApplication::platformName() != QLatin1String("xcb")) return;
    using SetTime = void (*)(QScreen*, std::uint32_t);
    // The plugin hands out every function under one type; void (*)() is the
    // neutral type to convert through.
    const auto setTime = reinterpret_cast<SetTime>(
        reinterpret_cast<void (*)()>(native->nativeResourceFunctionForScreen("setapptime")));
    const auto now = reinterpret_cast<quintptr>(native->nativeResourceForScreen("gettimestamp", screen));
    if (setTime && now) setTime(screen, static_cast<std::uint32_t>(now));
}

}  // namespace

QtWindowManager::QtWindowManager(QWindow& window, QObject* parent) : WindowManager(parent), m_window(&window) {
    window.installEventFilter(this);
    m_minimumSize = window.minimumSize();
    m_maximumSize = window.maximumSize();
}

QWindow& QtWindowManager::window() {
    if (!m_window) throw std::runtime_error("The main window no longer exists");
    return *m_window;
}

bool QtWindowManager::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_window && event->type() == QEvent::Close && m_preventClose && !m_destroying) {
        event->ignore();
        emit closeRequested();
        return true;
    }
    return WindowManager::eventFilter(watched, event);
}

void QtWindowManager::setFlag(Qt::WindowType flag, bool on) {
    QWindow& w = window();
    // Without CustomizeWindowHint the window system picks the title bar
    // buttons itself and ignores the individual button hints.
    Qt::WindowFlags flags = w.flags() | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                            Qt::WindowSystemMenuHint;
    flags.setFlag(flag, on);
    if (flags != w.flags()) w.setFlags(flags);
}

void QtWindowManager::applySizeLimits() {
    QWindow& w = window();
    // A window that must not be resized gets equal limits: that is how X11
    // and Windows window managers learn that the size is fixed.
    const QSize minimum = m_resizable ? m_minimumSize : w.size();
    const QSize maximum = m_resizable ? m_maximumSize : w.size();
    w.setMinimumSize(minimum);
    w.setMaximumSize(maximum);
}

void QtWindowManager::setState(Qt::WindowState state, bool on) {
    QWindow& w = window();
    Qt::WindowStates states = w.windowStates();
    states.setFlag(state, on);
    if (states != w.windowStates()) w.setWindowStates(states);
}

void QtWindowManager::ensureInitialized() {
    window();
}

void QtWindowManager::createPlatformWindow() {
    // The host made the QWindow; this makes it known to the window system.
    window().create();
}

void QtWindowManager::setTitleBarStyle(TitleBarStyle style, bool windowButtonsVisible) {
    setFlag(Qt::FramelessWindowHint, style == TitleBarStyle::Hidden);
    setFlag(Qt::WindowCloseButtonHint, windowButtonsVisible);
    setFlag(Qt::WindowMinimizeButtonHint, windowButtonsVisible);
}

bool QtWindowManager::isFullScreen() {
    return window().windowStates().testFlag(Qt::WindowFullScreen);
}

bool QtWindowManager::isMaximized() {
    return window().windowStates().testFlag(Qt::WindowMaximized);
}

bool QtWindowManager::isMinimized() {
    return window().windowStates().testFlag(Qt::WindowMinimized);
}

void QtWindowManager::setFullScreen(bool fullScreen) {
    setState(Qt::WindowFullScreen, fullScreen);
}

void QtWindowManager::unmaximize() {
    setState(Qt::WindowMaximized, false);
}

void QtWindowManager::restore() {
    setState(Qt::WindowMinimized, false);
}

void QtWindowManager::setSize(QSizeF size) {
    window().resize(size.toSize());
    if (!m_resizable) applySizeLimits();
}

QRectF QtWindowManager::getBounds() {
    return QRectF(window().frameGeometry());
}

void QtWindowManager::setPosition(QPointF topLeft) {
    window().setFramePosition(topLeft.toPoint());
}

void QtWindowManager::setMinimumSize(QSizeF size) {
    m_minimumSize = size.toSize();
    applySizeLimits();
}

void QtWindowManager::setMaximumSize(QSizeF size) {
    m_maximumSize = size.toSize();
    applySizeLimits();
}

void QtWindowManager::setBackgroundColor(QColor color) {
    if (auto* quickWindow = qobject_cast<QQuickWindow*>(&window())) quickWindow->setColor(color);
}

void QtWindowManager::setSkipTaskbar(bool skip) {
    // Qt has no task bar switch of its own; a tool window stays out of it.
    QWindow& w = window();
    const Qt::WindowType type = skip ? Qt::Tool : Qt::Window;
    if (w.type() != type) w.setFlags((w.flags() & ~Qt::WindowType_Mask) | type);
}

void QtWindowManager::setTitle(QString title) {
    window().setTitle(title);
}

void QtWindowManager::setPreventClose(bool prevent) {
    window();
    m_preventClose = prevent;
}

bool QtWindowManager::isPreventClose() {
    return m_preventClose;
}

void QtWindowManager::show() {
    QWindow& w = window();
    // A window that is already shown comes forward at the user's request: a
    // second start or the tray's Show.
    if (w.isVisible()) stampRequestsWithServerTimeNow(w);
    if (w.windowStates().testFlag(Qt::WindowMinimized)) {
        w.showNormal();
    } else {
        w.setVisible(true);
    }
    w.raise();
    w.requestActivate();
}

void QtWindowManager::focus() {
    window().requestActivate();
}

void QtWindowManager::minimize() {
    window().showMinimized();
}

void QtWindowManager::destroy() {
    // Past close interception: the host ends the program when its window goes.
    m_destroying = true;
    window().close();
}

void QtWindowManager::setResizable(bool resizable) {
    m_resizable = resizable;
    applySizeLimits();
}

void QtWindowManager::setMaximizable(bool maximizable) {
    setFlag(Qt::WindowMaximizeButtonHint, maximizable);
}

}  // namespace scriva
