#pragma once

// The user32 calls of the Windows keyboard output, behind an interface: the
// real layer (user32_keyboard_api) builds only for Windows, a fake stands in
// for it on other systems. Qt-free, so that it builds with MinGW.

#include <cstdint>

namespace scriva::win32 {

using WindowHandle = std::uintptr_t;  // HWND
using LayoutHandle = std::uintptr_t;  // HKL
using ThreadId = std::uint32_t;

class KeyboardApi {
public:
    virtual ~KeyboardApi() = default;

    // One SendInput call with one KEYEVENTF_UNICODE key event for unit; false
    // when the system did not insert it.
    virtual bool sendUnicodeKey(char16_t unit, bool keyUp) = 0;

    virtual WindowHandle foregroundWindow() = 0;                      // GetForegroundWindow
    virtual ThreadId windowThread(WindowHandle window) = 0;            // GetWindowThreadProcessId
    virtual LayoutHandle keyboardLayout(ThreadId thread) = 0;          // GetKeyboardLayout
    // LoadKeyboardLayoutW with a null-terminated layout name such as u"00000409".
    virtual LayoutHandle loadKeyboardLayout(const char16_t* name, unsigned flags) = 0;
    // Asks window to switch its input language (WM_INPUTLANGCHANGEREQUEST)
    // without waiting for its answer.
    virtual void requestInputLanguageChange(WindowHandle window, LayoutHandle layout) = 0;
};

}  // namespace scriva::win32
