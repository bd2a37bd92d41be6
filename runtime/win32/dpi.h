#pragma once

// DPI look-ups for the runtime and the Win32 plug-ins. Qt-free and header
// only, so that the Wine tests build it with MinGW alone. The newer entry
// points are looked up once; older Windows falls back to the screen's DPI.

#include <windows.h>

namespace scriva::runtime::win32 {

// The screen's DPI, the one value Windows before 8.1 has; 96 if it cannot be read.
inline UINT ScreenDpi() {
    HDC screen = ::GetDC(nullptr);
    const int dpi = ::GetDeviceCaps(screen, LOGPIXELSX);
    ::ReleaseDC(nullptr, screen);
    return dpi > 0 ? static_cast<UINT>(dpi) : 96;
}

// The monitor's effective DPI (GetDpiForMonitor: shcore.dll, Windows 8.1 on).
inline UINT MonitorDpi(HMONITOR monitor) {
    using GetDpiForMonitorFn = HRESULT(WINAPI*)(HMONITOR, int, UINT*, UINT*);
    // shcore.dll stays loaded for the life of the process.
    static const auto get_dpi_for_monitor = [] {
        HMODULE shcore = ::LoadLibraryA("shcore.dll");
        return shcore ? reinterpret_cast<GetDpiForMonitorFn>(
                            reinterpret_cast<void*>(::GetProcAddress(shcore, "GetDpiForMonitor")))
                      : nullptr;
    }();
    UINT x = 96, y = 96;
    if (get_dpi_for_monitor && SUCCEEDED(get_dpi_for_monitor(monitor, 0 /* MDT_EFFECTIVE_DPI */, &x, &y))) return x;
    return ScreenDpi();
}

// The window's DPI (GetDpiForWindow: Windows 10 1607 on).
inline UINT WindowDpi(HWND window) {
    using GetDpiForWindowFn = UINT(WINAPI*)(HWND);
    static const auto get_dpi_for_window = reinterpret_cast<GetDpiForWindowFn>(
        reinterpret_cast<void*>(::GetProcAddress(::GetModuleHandleW(L"user32.dll"), "GetDpiForWindow")));
    if (get_dpi_for_window) {
        if (const UINT dpi = get_dpi_for_window(window)) return dpi;
    }
    return ScreenDpi();
}

}  // namespace scriva::runtime::win32
