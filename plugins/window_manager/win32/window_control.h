#pragma once

// The window manager's operations on a top-level Win32 window, free of Qt so
// that they build with MinGW and run under Wine. Sizes and positions are
// logical pixels (96 DPI is scale 1.0). Operations throw std::runtime_error
// when the window does not exist.
#include <windows.h>

#include <functional>
#include <optional>
#include <string>

namespace scriva::win32 {

struct LogicalRect {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;
};

class WindowControl {
public:
    // Finds the top-level window at each call: the plug-in is registered
    // before the host has made the view its child.
    using WindowLocator = std::function<HWND()>;

    explicit WindowControl(WindowLocator window);

    // The plug-in's part in the top-level window's messages: close
    // interception, size limits, no maximising. A value means "handled".
    std::optional<LRESULT> HandleTopLevelMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
    // Called for each close request while close interception is on.
    void SetCloseRequestedHandler(std::function<void()> handler) { m_closeRequested = std::move(handler); }

    double ScaleFactor() const;

    void SetTitleBarStyle(bool hidden, bool buttons_visible);
    bool IsFullScreen() const { return m_fullScreen; }
    bool IsMaximized() const;
    bool IsMinimized() const;
    void SetFullScreen(bool full_screen);
    void Unmaximize();
    void Restore();

    void SetSize(double width, double height);
    LogicalRect GetBounds() const;
    void SetPosition(double x, double y);
    void SetMinimumSize(double width, double height);
    void SetMaximumSize(double width, double height);

    void SetBackgroundColor(BYTE alpha, BYTE red, BYTE green, BYTE blue);
    void SetSkipTaskbar(bool skip);
    void SetTitle(const std::wstring& title);

    void SetPreventClose(bool prevent) { m_preventClose = prevent; }
    bool IsPreventClose() const { return m_preventClose; }

    void Show();
    void Focus();
    void Minimize();
    void Destroy();
    void SetResizable(bool resizable);
    void SetMaximizable(bool maximizable);
    bool IsResizable() const { return m_resizable; }
    bool IsMaximizable() const { return m_maximizable; }

private:
    HWND Window() const;
    void SetStyle(LONG_PTR bits, bool on);
    int ToPhysical(double logical) const;

    WindowLocator m_window;
    std::function<void()> m_closeRequested;
    bool m_preventClose = false;
    bool m_resizable = true;
    bool m_maximizable = true;
    bool m_fullScreen = false;
    std::optional<SIZE> m_minimumSize;  // logical
    std::optional<SIZE> m_maximumSize;  // logical
    std::optional<COLORREF> m_background;
    WINDOWPLACEMENT m_placementBeforeFullScreen{};
    LONG_PTR m_styleBeforeFullScreen = 0;
};

}  // namespace scriva::win32
