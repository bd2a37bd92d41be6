#include "linux_host_window.h"

#include "native_plugins.h"
#include "qt_ui_runtime.h"

#include <QGuiApplication>
#include <QQuickView>
#include <QScreen>

#include <utility>

LinuxHostWindow::LinuxHostWindow(scriva::runtime::ProjectSettings settings) : m_settings(std::move(settings)) {}

LinuxHostWindow::~LinuxHostWindow() { m_viewController.reset(); }

bool LinuxHostWindow::Open(const QString& title, QPoint origin, QSize size) {
    const QScreen* screen = QGuiApplication::primaryScreen();
    const double scale = screen ? screen->devicePixelRatio() : 1.0;
    m_viewController = scriva::runtime::uiRuntime().createViewController(
        static_cast<int>(size.width() * scale), static_cast<int>(size.height() * scale), m_settings);
    auto* controller = static_cast<scriva::runtime::QtViewController*>(m_viewController.get());
    if (!controller || !controller->engine() || !controller->view()) return false;

    RegisterNativePlugins(*controller->engine());

    QQuickView& view = controller->qtView()->quickView();
    view.setTitle(title);
    view.setPosition(origin);
    // Shown only once the application has produced its first frame.
    controller->engine()->setNextFrameCallback([&view] { view.showNormal(); });
    QObject::connect(&view, &QQuickWindow::frameSwapped, &view, [this, &view] {
        if (!view.isExposed() || !m_firstVisibleFrame) return;
        std::exchange(m_firstVisibleFrame, nullptr)();
    });
    controller->forceRedraw();
    return true;
}
