#include "home_window.h"

namespace scriva {

ManagedHomeWindow::ManagedHomeWindow(WindowManager& manager, QObject* parent)
    : HomeWindow(parent), m_manager(&manager) {
    connect(&manager, &WindowManager::closeRequested, this, &HomeWindow::closeRequested);
}

void ManagedHomeWindow::minimize() {
    if (WindowManager* manager = m_manager.data()) manager->minimize();
}

bool ManagedHomeWindow::isPreventClose() {
    WindowManager* manager = m_manager.data();
    return manager && manager->isPreventClose();
}

void ManagedHomeWindow::destroy() {
    if (WindowManager* manager = m_manager.data()) manager->destroy();
}

}  // namespace scriva
