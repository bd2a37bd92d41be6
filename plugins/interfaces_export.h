#pragma once

// The plug-in interfaces are one shared library, so that their meta-objects
// exist once. On Windows the code using them must import them: a signal's
// address taken in another DLL through a plain import thunk is not the address
// moc compares with, and connect() then finds no such signal.
#if defined(_WIN32)
#  if defined(SCRIVA_PLUGIN_INTERFACES_BUILD)
#    define SCRIVA_PLUGIN_INTERFACES_EXPORT __declspec(dllexport)
#  else
#    define SCRIVA_PLUGIN_INTERFACES_EXPORT __declspec(dllimport)
#  endif
#else
#  define SCRIVA_PLUGIN_INTERFACES_EXPORT __attribute__((visibility("default")))
#endif
