#pragma once

// Symbols of the shared runtime library that the host, the plug-ins and the
// application use.
#if defined(_WIN32)
#  if defined(SCRIVA_RUNTIME_BUILD)
#    define SCRIVA_RUNTIME_EXPORT __declspec(dllexport)
#  else
#    define SCRIVA_RUNTIME_EXPORT __declspec(dllimport)
#  endif
#else
#  define SCRIVA_RUNTIME_EXPORT __attribute__((visibility("default")))
#endif
