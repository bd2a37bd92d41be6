// dwmapi.dll for the Win32 host under Wine, whose own DWM draws no frames:
// it records the dark-mode requests so that the tests can see them.
#include <windows.h>

namespace {

constexpr DWORD kUseImmersiveDarkMode = 20;
int g_dark_mode_calls = 0;
BOOL g_last_dark_mode = FALSE;
HWND g_last_window = nullptr;

}  // namespace

extern "C" __declspec(dllexport) HRESULT WINAPI DwmSetWindowAttribute(HWND window, DWORD attribute, LPCVOID value,
                                                                     DWORD size) {
    if (attribute == kUseImmersiveDarkMode && value && size == sizeof(BOOL)) {
        ++g_dark_mode_calls;
        g_last_dark_mode = *static_cast<const BOOL*>(value);
        g_last_window = window;
    }
    return S_OK;
}

extern "C" __declspec(dllexport) int TestDarkModeCalls() { return g_dark_mode_calls; }
extern "C" __declspec(dllexport) BOOL TestLastDarkMode() { return g_last_dark_mode; }
extern "C" __declspec(dllexport) HWND TestLastDarkModeWindow() { return g_last_window; }
