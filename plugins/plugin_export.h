#pragma once

// Registration entry points of the native plug-in libraries.
#if defined(_WIN32)
#  define SCRIVA_PLUGIN_EXPORT __declspec(dllexport)
#else
#  define SCRIVA_PLUGIN_EXPORT __attribute__((visibility("default")))
#endif
