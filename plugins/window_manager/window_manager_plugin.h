#pragma once

// Registration entry point of the window manager plug-in library.
#include "../plugin_export.h"

namespace scriva::runtime {
class PluginRegistrar;
}

extern "C" SCRIVA_PLUGIN_EXPORT void WindowManagerPluginRegisterWithRegistrar(
    scriva::runtime::PluginRegistrar* registrar);

inline constexpr const char* kWindowManagerPluginName = "WindowManagerPlugin";
