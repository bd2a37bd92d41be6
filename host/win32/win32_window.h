#pragma once

#include <windows.h>

#include <string>

// The window class name; used to register, create and unregister only.
inline constexpr wchar_t kWin32WindowClassName[] = L"SCRIVA_HOST_WINDOW";

// A top-level window in the plain Windows API style: virtual hooks, bool
// results, no exceptions. The window class is registered by the first
// OpenWindow of the process and unregistered when the last object goes.
class Win32Window {
public:
    struct Point {
        int x;
        int y;
    };
    struct Size {
        int width;
        int height;
    };

    Win32Window();
    virtual ~Win32Window();

    // Creates the window hidden, with origin and size in logical pixels
    // (scaled by the DPI of the monitor nearest to the origin).
    bool OpenWindow(const std::wstring& title, const Point& origin, const Size& size);
    bool ShowWindowNormal();
    void DestroyNativeWindow();
    void SetQuitWhenClosed(bool quit_when_closed);
    RECT ClientArea();
    HWND GetHandle() const { return m_windowHandle; }

protected:
    virtual LRESULT HandleMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam) noexcept;
    // Runs at the end of OpenWindow; false makes OpenWindow fail.
    virtual bool AfterCreate();
    // Runs at the start of DestroyNativeWindow and at WM_DESTROY. Not from
    // the destructor: a derived class lets go of what it holds in its own.
    virtual void BeforeDestroy();

    // The child (the UI runtime's view) that fills the client area.
    void SetContentChild(HWND content);

private:
    static LRESULT CALLBACK WindowProcedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) noexcept;
    static void UnregisterClassIfUnused();

    bool m_quitWhenClosed = false;
    HWND m_windowHandle = nullptr;  // from WM_NCCREATE to WM_NCDESTROY
    bool m_destroying = false;      // between WM_DESTROY and WM_NCDESTROY
    HWND m_childContent = nullptr;
};
