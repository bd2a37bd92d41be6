#include "native_plugins.h"

#include "connectivity/connectivity_plugin.h"
#include "firebase_core/firebase_core_plugin.h"
#include "screen_info/screen_info_plugin.h"
#include "window_manager/window_manager_plugin.h"

void RegisterNativePlugins(scriva::runtime::Engine& engine) {
    ConnectivityPluginRegisterWithRegistrar(engine.pluginRegistrar(kConnectivityPluginName));
    FirebaseCorePluginRegisterWithRegistrar(engine.pluginRegistrar(kFirebaseCorePluginName));
    ScreenInfoPluginRegisterWithRegistrar(engine.pluginRegistrar(kScreenInfoPluginName));
    WindowManagerPluginRegisterWithRegistrar(engine.pluginRegistrar(kWindowManagerPluginName));
}
