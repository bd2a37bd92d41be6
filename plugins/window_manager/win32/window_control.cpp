#include "window_control.h"

#include "win32/dpi.h"

#include <shobjidl.h>
#include <wrl/client.h>

#include <cmath>
#include <stdexcept>

namespace scriva::win32 {

namespace {

bool IsSizingBorder(LRESULT hit) {
    switch (hit) {
    case HTLEFT: case HTRIGHT: case HTTOP: case HTTOPLEFT: case HTTOPRIGHT:
    case HTBOTTOM: case HTBOTTOMLEFT: case HTBOTTOMRIGHT:
        return true;
    default:
        return false;
    }
}

}  // namespace

WindowControl::WindowControl(WindowLocator window) : m_window(std::move(window)) {}

HWND WindowControl::Window() const {
    HWND window = m_window ? m_window() : nullptr;
    if (!window || !::IsWindow(window)) throw std::runtime_error("the main window does not exist");
    return window;
}

double WindowControl::ScaleFactor() const { return runtime::win32::WindowDpi(Window()) / 96.0; }

int WindowControl::ToPhysical(double logical) const { return static_cast<int>(std::lround(logical * ScaleFactor())); }

std::optional<LRESULT> WindowControl::HandleTopLevelMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
    case WM_CLOSE:
        if (!m_preventClose) return std::nullopt;
        if (m_closeRequested) m_closeRequested();
        return 0;

    case WM_GETMINMAXINFO: {
        if (!m_minimumSize && !m_maximumSize && m_resizable) return std::nullopt;
        auto* info = reinterpret_cast<MINMAXINFO*>(lparam);
        if (!info) return std::nullopt;  // sent by hand without the structure
        const double scale = runtime::win32::WindowDpi(window) / 96.0;
        auto physical = [scale](LONG logical) { return static_cast<LONG>(std::lround(logical * scale)); };
        if (m_minimumSize) info->ptMinTrackSize = {physical(m_minimumSize->cx), physical(m_minimumSize->cy)};
        if (m_maximumSize) info->ptMaxTrackSize = {physical(m_maximumSize->cx), physical(m_maximumSize->cy)};
        return 0;
    }
    case WM_NCLBUTTONDBLCLK:
        // A double click on the title bar maximises; not this window.
        if (!m_maximizable && wparam == HTCAPTION) return 0;
        return std::nullopt;

    case WM_SYSCOMMAND: {
        const WPARAM command = wparam & 0xFFF0;
        if ((command == SC_MAXIMIZE && !m_maximizable) || (command == SC_SIZE && !m_resizable)) return 0;
        return std::nullopt;
    }
    case WM_NCHITTEST: {
        if (m_resizable) return std::nullopt;
        const LRESULT hit = ::DefWindowProcW(window, message, wparam, lparam);
        return IsSizingBorder(hit) ? HTBORDER : hit;
    }
    case WM_ERASEBKGND: {
        if (!m_background) return std::nullopt;
        RECT client{};
        ::GetClientRect(window, &client);
        HBRUSH brush = ::CreateSolidBrush(*m_background);
        ::FillRect(reinterpret_cast<HDC>(wparam), &client, brush);
        ::DeleteObject(brush);
        return 1;
    }
    default:
        return std::nullopt;
    }
}

void WindowControl::SetStyle(LONG_PTR bits, bool on) {
    HWND window = Window();
    const LONG_PTR style = ::GetWindowLongPtrW(window, GWL_STYLE);
    const LONG_PTR changed = on ? (style | bits) : (style & ~bits);
    if (changed == style) return;
    ::SetWindowLongPtrW(window, GWL_STYLE, changed);
    ::SetWindowPos(window, nullptr, 0, 0, 0, 0,
                   SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void WindowControl::SetTitleBarStyle(bool hidden, bool buttons_visible) {
    SetStyle(WS_CAPTION, !hidden);
    SetStyle(WS_SYSMENU, buttons_visible);
}

bool WindowControl::IsMaximized() const { return ::IsZoomed(Window()) != 0; }

bool WindowControl::IsMinimized() const { return ::IsIconic(Window()) != 0; }

void WindowControl::SetFullScreen(bool full_screen) {
    HWND window = Window();
    if (full_screen == m_fullScreen) return;
    if (full_screen) {
        m_placementBeforeFullScreen.length = sizeof(WINDOWPLACEMENT);
        ::GetWindowPlacement(window, &m_placementBeforeFullScreen);
        m_styleBeforeFullScreen = ::GetWindowLongPtrW(window, GWL_STYLE);
        MONITORINFO monitor{};
        monitor.cbSize = sizeof(monitor);
        ::GetMonitorInfoW(::MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST), &monitor);
        ::SetWindowLongPtrW(window, GWL_STYLE, m_styleBeforeFullScreen & ~WS_OVERLAPPEDWINDOW);
        const RECT area = monitor.rcMonitor;
        ::SetWindowPos(window, HWND_TOP, area.left, area.top, area.right - area.left, area.bottom - area.top,
                       SWP_FRAMECHANGED | SWP_NOOWNERZORDER);
    } else {
        ::SetWindowLongPtrW(window, GWL_STYLE, m_styleBeforeFullScreen);
        ::SetWindowPlacement(window, &m_placementBeforeFullScreen);
        ::SetWindowPos(window, nullptr, 0, 0, 0, 0,
                       SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOOWNERZORDER);
    }
    m_fullScreen = full_screen;
}

void WindowControl::Unmaximize() {
    HWND window = Window();
    if (::IsZoomed(window)) ::ShowWindow(window, SW_RESTORE);
}

void WindowControl::Restore() {
    HWND window = Window();
    if (::IsIconic(window)) ::ShowWindow(window, SW_RESTORE);
}

void WindowControl::SetSize(double width, double height) {
    ::SetWindowPos(Window(), nullptr, 0, 0, ToPhysical(width), ToPhysical(height),
                   SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

LogicalRect WindowControl::GetBounds() const {
    RECT rect{};
    ::GetWindowRect(Window(), &rect);
    const double scale = ScaleFactor();
    return {rect.left / scale, rect.top / scale, (rect.right - rect.left) / scale, (rect.bottom - rect.top) / scale};
}

void WindowControl::SetPosition(double x, double y) {
    ::SetWindowPos(Window(), nullptr, ToPhysical(x), ToPhysical(y), 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void WindowControl::SetMinimumSize(double width, double height) {
    Window();
    m_minimumSize = SIZE{std::lround(width), std::lround(height)};
}

void WindowControl::SetMaximumSize(double width, double height) {
    Window();
    m_maximumSize = SIZE{std::lround(width), std::lround(height)};
}

void WindowControl::SetBackgroundColor(BYTE /*alpha*/, BYTE red, BYTE green, BYTE blue) {
    HWND window = Window();
    m_background = RGB(red, green, blue);
    ::InvalidateRect(window, nullptr, TRUE);
}

void WindowControl::SetSkipTaskbar(bool skip) {
    HWND window = Window();
    Microsoft::WRL::ComPtr<ITaskbarList> taskbar;
    // Without a task bar (no shell running) there is nothing to leave out.
    if (FAILED(::CoCreateInstance(CLSID_TaskbarList, nullptr, CLSCTX_INPROC_SERVER, IID_ITaskbarList,
                                  reinterpret_cast<void**>(taskbar.GetAddressOf()))) ||
        !taskbar) {
        return;
    }
    if (SUCCEEDED(taskbar->HrInit())) {
        if (skip) {
            taskbar->DeleteTab(window);
        } else {
            taskbar->AddTab(window);
        }
    }
}

void WindowControl::SetTitle(const std::wstring& title) { ::SetWindowTextW(Window(), title.c_str()); }

void WindowControl::Show() {
    HWND window = Window();
    ::ShowWindow(window, ::IsIconic(window) ? SW_RESTORE : SW_SHOW);
    ::SetForegroundWindow(window);
}

void WindowControl::Focus() {
    HWND window = Window();
    ::SetForegroundWindow(window);
}

void WindowControl::Minimize() { ::ShowWindow(Window(), SW_MINIMIZE); }

void WindowControl::Destroy() { ::DestroyWindow(Window()); }

void WindowControl::SetResizable(bool resizable) {
    SetStyle(WS_THICKFRAME, resizable);
    m_resizable = resizable;
}

void WindowControl::SetMaximizable(bool maximizable) {
    SetStyle(WS_MAXIMIZEBOX, maximizable);
    m_maximizable = maximizable;
}

}  // namespace scriva::win32
