// The four registration entry points as the test runtime's plug-ins. Three
// only take their registrar; the window manager is the real Win32 window
// control on the host window, as on Windows.
#include "connectivity/connectivity_plugin.h"
#include "firebase_core/firebase_core_plugin.h"
#include "screen_info/screen_info_plugin.h"
#include "test_runtime.h"
#include "window_control.h"
#include "window_manager/window_manager_plugin.h"

extern "C" void ConnectivityPluginRegisterWithRegistrar(scriva::runtime::PluginRegistrar*) {}
extern "C" void FirebaseCorePluginRegisterWithRegistrar(scriva::runtime::PluginRegistrar*) {}
extern "C" void ScreenInfoPluginRegisterWithRegistrar(scriva::runtime::PluginRegistrar*) {}

extern "C" void WindowManagerPluginRegisterWithRegistrar(scriva::runtime::PluginRegistrar* registrar) {
    HWND view = registrar->view();
    auto control = std::make_shared<scriva::win32::WindowControl>([view] { return ::GetAncestor(view, GA_ROOT); });
    registrar->addTopLevelMessageHandler(
        [control](HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
            return control->HandleTopLevelMessage(window, message, wparam, lparam);
        });
    registrar->publish("window_manager", control);
}
