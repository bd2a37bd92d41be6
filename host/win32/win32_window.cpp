#include "win32_window.h"

#include "resources/resource.h"
#include "system_theme.h"
#include "ui_runtime.h"

namespace {

constexpr UINT kDwmColorizationColorChanged = 0x0320;  // WM_DWMCOLORIZATIONCOLORCHANGED

// Touched on the main thread only.
int g_live_window_count = 0;
bool g_class_registered = false;

int Scale(int source, double scale_factor) { return static_cast<int>(source * scale_factor); }

// Per-monitor DPI scaling of the title bar and borders; Windows 10 1607 on.
void EnableFullDpiSupportIfAvailable(HWND window) {
    using EnableNonClientDpiScaling = BOOL(WINAPI*)(HWND);
    // Looked up once; user32 stays loaded for the life of the process.
    static const auto enable = [] {
        HMODULE user32 = ::LoadLibraryA("User32.dll");
        return user32 ? reinterpret_cast<EnableNonClientDpiScaling>(
                            reinterpret_cast<void*>(::GetProcAddress(user32, "EnableNonClientDpiScaling")))
                      : nullptr;
    }();
    if (enable) enable(window);
}

void RegisterWindowClass(WNDPROC procedure) {
    WNDCLASSW window_class{};
    window_class.style = CS_HREDRAW | CS_VREDRAW;
    window_class.lpfnWndProc = procedure;
    window_class.cbClsExtra = 0;
    window_class.cbWndExtra = 0;
    window_class.hInstance = ::GetModuleHandleW(nullptr);
    window_class.hIcon = ::LoadIconW(window_class.hInstance, MAKEINTRESOURCEW(IDI_APP_ICON));
    window_class.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
    window_class.hbrBackground = nullptr;
    window_class.lpszMenuName = nullptr;
    window_class.lpszClassName = kWin32WindowClassName;
    ::RegisterClassW(&window_class);
}

}  // namespace

Win32Window::Win32Window() { ++g_live_window_count; }

Win32Window::~Win32Window() {
    --g_live_window_count;
    // No virtual call from here: the derived part is gone, so a hook would run
    // the base's version. The window is detached first, so that its last
    // messages go to DefWindowProc instead of this object.
    if (m_windowHandle) {
        ::SetWindowLongPtrW(m_windowHandle, GWLP_USERDATA, 0);
        // A window already being destroyed (this object deleted in answer to
        // its WM_DESTROY) finishes on its own.
        if (!m_destroying) ::DestroyWindow(m_windowHandle);
        m_windowHandle = nullptr;
    }
    UnregisterClassIfUnused();
}

bool Win32Window::OpenWindow(const std::wstring& title, const Point& origin, const Size& size) {
    DestroyNativeWindow();
    if (!g_class_registered) {
        RegisterWindowClass(WindowProcedure);
        g_class_registered = true;
    }

    const POINT target_point{static_cast<LONG>(origin.x), static_cast<LONG>(origin.y)};
    HMONITOR monitor = ::MonitorFromPoint(target_point, MONITOR_DEFAULTTONEAREST);
    const unsigned dpi = scriva::runtime::uiRuntime().monitorDpi(reinterpret_cast<scriva::runtime::NativeMonitor>(monitor));
    const double scale_factor = dpi / 96.0;

    HWND window = ::CreateWindowExW(0, kWin32WindowClassName, title.c_str(), WS_OVERLAPPEDWINDOW,
                                    Scale(origin.x, scale_factor), Scale(origin.y, scale_factor),
                                    Scale(size.width, scale_factor), Scale(size.height, scale_factor), nullptr,
                                    nullptr, ::GetModuleHandleW(nullptr), this);
    if (!window) return false;
    ApplySystemTheme(window);
    return AfterCreate();
}

bool Win32Window::ShowWindowNormal() { return ::ShowWindow(m_windowHandle, SW_SHOWNORMAL) != 0; }

LRESULT CALLBACK Win32Window::WindowProcedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) noexcept {
    if (message == WM_NCCREATE) {
        auto* create_struct = reinterpret_cast<CREATESTRUCTW*>(lparam);
        // A window of this class made by anyone but OpenWindow has no object.
        if (auto* that = static_cast<Win32Window*>(create_struct->lpCreateParams)) {
            ::SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(that));
            that->m_windowHandle = window;
        }
        EnableFullDpiSupportIfAvailable(window);
        return ::DefWindowProcW(window, message, wparam, lparam);
    }
    auto* that = reinterpret_cast<Win32Window*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
    if (!that) return ::DefWindowProcW(window, message, wparam, lparam);
    if (message == WM_NCDESTROY) {
        // The window's last message: nothing reaches the object after it.
        ::SetWindowLongPtrW(window, GWLP_USERDATA, 0);
        that->m_windowHandle = nullptr;
        that->m_destroying = false;
    }
    return that->HandleMessage(window, message, wparam, lparam);
}

LRESULT Win32Window::HandleMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam) noexcept {
    switch (message) {
    case WM_DESTROY:
        // The handle stays valid until WM_NCDESTROY; DestroyNativeWindow
        // must not destroy it a second time meanwhile.
        m_destroying = true;
        m_childContent = nullptr;  // goes with this window
        BeforeDestroy();
        if (m_quitWhenClosed) ::PostQuitMessage(0);
        return 0;

    case WM_DPICHANGED: {
        // Any program can send this message; without a rectangle there is nothing to take.
        auto* suggested = reinterpret_cast<RECT*>(lparam);
        if (!suggested) return 0;
        ::SetWindowPos(window, nullptr, suggested->left, suggested->top, suggested->right - suggested->left,
                       suggested->bottom - suggested->top, SWP_NOZORDER | SWP_NOACTIVATE);
        return 0;
    }
    case WM_SIZE: {
        const RECT rect = ClientArea();
        if (m_childContent) {
            ::MoveWindow(m_childContent, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, TRUE);
        }
        return 0;
    }
    case WM_ACTIVATE:
        if (m_childContent) ::SetFocus(m_childContent);
        return 0;

    case kDwmColorizationColorChanged:
        ApplySystemTheme(window);
        return 0;
    }
    return ::DefWindowProcW(window, message, wparam, lparam);
}

void Win32Window::DestroyNativeWindow() {
    BeforeDestroy();
    if (m_windowHandle && !m_destroying) ::DestroyWindow(m_windowHandle);  // clears m_windowHandle at WM_NCDESTROY
    UnregisterClassIfUnused();
}

void Win32Window::UnregisterClassIfUnused() {
    // Fails while a window of the class still exists; it is then kept for the next OpenWindow.
    if (g_live_window_count == 0 && g_class_registered && ::UnregisterClassW(kWin32WindowClassName, nullptr)) {
        g_class_registered = false;
    }
}

void Win32Window::SetContentChild(HWND content) {
    m_childContent = content;
    // SetParent's contract: a window leaving the desktop becomes a child first,
    // or it keeps its own frame and screen coordinates.
    const LONG_PTR style = ::GetWindowLongPtrW(content, GWL_STYLE);
    ::SetWindowLongPtrW(content, GWL_STYLE,
                        (style & ~(WS_POPUP | WS_CAPTION | WS_THICKFRAME | WS_SYSMENU)) | WS_CHILD);
    ::SetParent(content, m_windowHandle);
    const RECT frame = ClientArea();
    ::MoveWindow(content, frame.left, frame.top, frame.right - frame.left, frame.bottom - frame.top, TRUE);
    ::SetFocus(m_childContent);
}

RECT Win32Window::ClientArea() {
    RECT frame{};
    ::GetClientRect(m_windowHandle, &frame);
    return frame;
}

void Win32Window::SetQuitWhenClosed(bool quit_when_closed) { m_quitWhenClosed = quit_when_closed; }

bool Win32Window::AfterCreate() { return true; }

void Win32Window::BeforeDestroy() {}
