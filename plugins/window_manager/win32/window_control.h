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
    void SetCloseRequestedHandler(std::function<void()> handler) { close_requested_ = std::move(handler); }

    double ScaleFactor() const;

    void SetTitleBarStyle(bool hidden, bool buttons_visible);
    bool IsFullScreen() const { return full_screen_; }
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

    void SetPreventClose(bool prevent) { prevent_close_ = prevent; }
    bool IsPreventClose() const { return prevent_close_; }

    void Show();
    void Focus();
    void Minimize();
    void Destroy();
    void SetResizable(bool resizable);
    void SetMaximizable(bool maximizable);
    bool IsResizable() const { return resizable_; }
    bool IsMaximizable() const { return maximizable_; }

private:
    HWND Window() const;
    void SetStyle(LONG_PTR bits, bool on);
    int ToPhysical(double logical) const;

    WindowLocator window_;
    std::function<void()> close_requested_;
    bool prevent_close_ = false;
    bool resizable_ = true;
    bool maximizable_ = true;
    bool full_screen_ = false;
    std::optional<SIZE> minimum_size_;  // logical
    std::optional<SIZE> maximum_size_;  // logical
    std::optional<COLORREF> background_;
    WINDOWPLACEMENT placement_before_full_screen_{};
    LONG_PTR style_before_full_screen_ = 0;
};

}  // namespace scriva::win32
