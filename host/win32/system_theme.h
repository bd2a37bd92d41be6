#pragma once

#include <windows.h>

#include <optional>

// The user's app theme from the registry: true for dark, false for light,
// nothing when AppsUseLightTheme is missing or not a DWORD.
std::optional<bool> ReadSystemPrefersDark();

// Gives the window a dark or light frame to match; leaves it as it is when
// the registry says nothing.
void ApplySystemTheme(HWND window);
