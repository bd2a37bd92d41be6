#include "system_theme.h"

#include <dwmapi.h>

namespace {

constexpr wchar_t kThemeKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize";
constexpr wchar_t kLightThemeValue[] = L"AppsUseLightTheme";
constexpr DWORD kUseImmersiveDarkMode = 20;  // DWMWA_USE_IMMERSIVE_DARK_MODE

}  // namespace

std::optional<bool> ReadSystemPrefersDark() {
    DWORD light_mode = 0;
    DWORD light_mode_size = sizeof(light_mode);
    const LSTATUS result = ::RegGetValueW(HKEY_CURRENT_USER, kThemeKey, kLightThemeValue, RRF_RT_REG_DWORD,
                                          nullptr, &light_mode, &light_mode_size);
    if (result != ERROR_SUCCESS) return std::nullopt;
    return light_mode == 0;
}

void ApplySystemTheme(HWND window) {
    const std::optional<bool> dark = ReadSystemPrefersDark();
    if (!dark) return;
    const BOOL enable_dark_mode = *dark ? TRUE : FALSE;
    ::DwmSetWindowAttribute(window, kUseImmersiveDarkMode, &enable_dark_mode, sizeof(enable_dark_mode));
}
