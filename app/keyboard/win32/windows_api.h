#pragma once

// <windows.h> as the Windows keyboard layer uses it: without min/max macros
// and the rarely used parts. Windows only.

#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
