#pragma once

// The user32 calls of the Windows keyboard output, behind an interface: the
// real layer (user32_keyboard_api) builds only for Windows, a fake stands in
// for it on other systems. Qt-free, so that it builds with MinGW.

#include <cstdint>
#include <optional>

namespace scriva::win32 {

using WindowHandle = std::uintptr_t;  // HWND
using LayoutHandle = std::uintptr_t;  // HKL
using ThreadId = std::uint32_t;
using ProcessId = std::uint32_t;
// The last sub-authority of a token's integrity label (SECURITY_MANDATORY_*_RID).
using IntegrityLevel = std::uint32_t;

inline constexpr IntegrityLevel mediumIntegrity = 0x2000;  // SECURITY_MANDATORY_MEDIUM_RID
inline constexpr IntegrityLevel highIntegrity = 0x3000;    // SECURITY_MANDATORY_HIGH_RID

// The virtual keys the keyboard output asks about (VK_* of winuser.h).
namespace vk {
inline constexpr int shift = 0x10;         // VK_SHIFT
inline constexpr int control = 0x11;       // VK_CONTROL
inline constexpr int alt = 0x12;           // VK_MENU
inline constexpr int leftWindows = 0x5B;   // VK_LWIN
inline constexpr int rightWindows = 0x5C;  // VK_RWIN
}  // namespace vk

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

    // Where typed keys would go; cheap enough to ask before every character.
    virtual ProcessId windowProcess(WindowHandle window) = 0;  // GetWindowThreadProcessId, its process id
    virtual ProcessId currentProcess() = 0;                     // GetCurrentProcessId
    // Whether thread has a focus window or an active window (GetGUIThreadInfo);
    // false when the thread cannot be asked.
    virtual bool threadHasFocusOrActiveWindow(ThreadId thread) = 0;
    // Whether the key is physically down now (the high bit of GetAsyncKeyState).
    virtual bool keyDown(int virtualKey) = 0;

    // Elevation: asked once per foreground window, not per character.
    // TokenElevation of this process's token; nullopt when it cannot be read.
    virtual std::optional<bool> currentProcessElevated() = 0;
    // The integrity level of process's token; nullopt when the process or its
    // token cannot be opened or read (for lack of rights, or gone).
    virtual std::optional<IntegrityLevel> processIntegrityLevel(ProcessId process) = 0;
};

}  // namespace scriva::win32
