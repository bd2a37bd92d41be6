#pragma once

// Registration entry point of the Firebase core plug-in. The host executable
// links this plug-in in and exports the entry point itself.
#include "../plugin_export.h"

namespace scriva::runtime {
class PluginRegistrar;
}

extern "C" SCRIVA_PLUGIN_EXPORT void FirebaseCorePluginRegisterWithRegistrar(
    scriva::runtime::PluginRegistrar* registrar);

inline constexpr const char* kFirebaseCorePluginName = "FirebaseCorePlugin";
