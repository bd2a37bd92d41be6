#include "main_window.h"

namespace scriva {

ManagedMainWindow::ManagedMainWindow(WindowManager& manager, QObject* parent)
    : MainWindow(parent), m_manager(&manager) {
    connect(&manager, &WindowManager::closeRequested, this, &MainWindow::closeRequested);
}

void ManagedMainWindow::minimize() {
    if (WindowManager* manager = m_manager.data()) manager->minimize();
}

bool ManagedMainWindow::isPreventClose() {
    WindowManager* manager = m_manager.data();
    return manager && manager->isPreventClose();
}

void ManagedMainWindow::destroy() {
    if (WindowManager* manager = m_manager.data()) manager->destroy();
}

}  // namespace scriva
