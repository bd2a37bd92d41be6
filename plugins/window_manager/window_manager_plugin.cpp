#include "window_manager_plugin.h"

#include "plugin_registrar.h"

#ifdef _WIN32
#include "win32/win32_window_manager.h"
#else
#include "qt/qt_window_manager.h"
#include <QQuickWindow>
#endif

extern "C" void WindowManagerPluginRegisterWithRegistrar(scriva::runtime::PluginRegistrar* registrar) {
#ifdef _WIN32
    // On Windows the view is a child of the host's top-level window.
    registrar->publish(new scriva::Win32WindowManager(*registrar));
#else
    // Elsewhere the view is the top-level window.
    registrar->publish(new scriva::QtWindowManager(registrar->view()));
#endif
}
