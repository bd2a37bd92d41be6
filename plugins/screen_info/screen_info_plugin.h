#pragma once

// Registration entry point of the screen information plug-in library.
#include "../plugin_export.h"

namespace scriva::runtime {
class PluginRegistrar;
}

extern "C" SCRIVA_PLUGIN_EXPORT void ScreenInfoPluginRegisterWithRegistrar(
    scriva::runtime::PluginRegistrar* registrar);

inline constexpr const char* kScreenInfoPluginName = "ScreenInfoPlugin";
