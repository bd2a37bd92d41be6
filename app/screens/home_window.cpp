#include "home_window.h"

namespace scriva {

ManagedHomeWindow::ManagedHomeWindow(WindowManager& manager, QObject* parent)
    : HomeWindow(parent), m_manager(&manager) {
    connect(&manager, &WindowManager::closeRequested, this, &HomeWindow::closeRequested);
}

void ManagedHomeWindow::minimize() {
    if (WindowManager* manager = m_manager.data()) manager->minimize();
}

QCoro::Task<bool> ManagedHomeWindow::isPreventClose() {
    QPointer<WindowManager> manager = m_manager;
    if (!manager) co_return false;
    co_return co_await manager->isPreventClose();
}

void ManagedHomeWindow::destroy() {
    if (WindowManager* manager = m_manager.data()) manager->destroy();
}

}  // namespace scriva
