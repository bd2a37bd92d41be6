#pragma once

// The real user32 layer of the Windows keyboard output. Windows only.

#include "keyboard_api.h"

#include "windows_api.h"

namespace scriva::win32 {

// The input record of one Unicode key event: zero-filled, INPUT_KEYBOARD,
// wVk 0, wScan the unit, KEYEVENTF_UNICODE (plus KEYEVENTF_KEYUP for key-up).
INPUT unicodeKeyInput(char16_t unit, bool keyUp);

class User32KeyboardApi final : public KeyboardApi {
public:
    bool sendUnicodeKey(char16_t unit, bool keyUp) override;
    WindowHandle foregroundWindow() override;
    ThreadId windowThread(WindowHandle window) override;
    LayoutHandle keyboardLayout(ThreadId thread) override;
    LayoutHandle loadKeyboardLayout(const char16_t* name, unsigned flags) override;
    void requestInputLanguageChange(WindowHandle window, LayoutHandle layout) override;
    ProcessId windowProcess(WindowHandle window) override;
    ProcessId currentProcess() override;
    bool threadHasFocusOrActiveWindow(ThreadId thread) override;
    bool keyDown(int virtualKey) override;
    std::optional<bool> currentProcessElevated() override;
    std::optional<IntegrityLevel> processIntegrityLevel(ProcessId process) override;
};

}  // namespace scriva::win32
