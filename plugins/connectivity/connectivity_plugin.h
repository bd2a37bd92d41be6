#pragma once

// Registration entry point of the network connectivity plug-in library.
#include "../plugin_export.h"

namespace scriva::runtime {
class PluginRegistrar;
}

extern "C" SCRIVA_PLUGIN_EXPORT void ConnectivityPluginRegisterWithRegistrar(
    scriva::runtime::PluginRegistrar* registrar);

inline constexpr const char* kConnectivityPluginName = "ConnectivityPlugin";
