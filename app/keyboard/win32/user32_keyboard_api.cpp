#include "user32_keyboard_api.h"

#include <cstring>

namespace scriva::win32 {

#ifdef _WIN64
static_assert(sizeof(INPUT) == 40, "the 64-bit INPUT record is 40 bytes");
#endif

INPUT unicodeKeyInput(char16_t unit, bool keyUp) {
    INPUT input;
    std::memset(&input, 0, sizeof input);
    input.type = INPUT_KEYBOARD;
    input.ki.wVk = 0;
    input.ki.wScan = unit;
    input.ki.dwFlags = KEYEVENTF_UNICODE | (keyUp ? KEYEVENTF_KEYUP : 0);
    return input;
}

bool User32KeyboardApi::sendUnicodeKey(char16_t unit, bool keyUp) {
    INPUT input = unicodeKeyInput(unit, keyUp);
    // One event per call, so the count inserted says whether this one went in.
    return SendInput(1, &input, sizeof input) == 1;
}

WindowHandle User32KeyboardApi::foregroundWindow() {
    return reinterpret_cast<WindowHandle>(GetForegroundWindow());
}

ThreadId User32KeyboardApi::windowThread(WindowHandle window) {
    return GetWindowThreadProcessId(reinterpret_cast<HWND>(window), nullptr);
}

LayoutHandle User32KeyboardApi::keyboardLayout(ThreadId thread) {
    return reinterpret_cast<LayoutHandle>(GetKeyboardLayout(thread));
}

LayoutHandle User32KeyboardApi::loadKeyboardLayout(const char16_t* name, unsigned flags) {
    static_assert(sizeof(wchar_t) == sizeof(char16_t), "UTF-16 wide strings");
    return reinterpret_cast<LayoutHandle>(LoadKeyboardLayoutW(reinterpret_cast<const wchar_t*>(name), flags));
}

void User32KeyboardApi::requestInputLanguageChange(WindowHandle window, LayoutHandle layout) {
    // Posted, not sent: a window that does not process its messages cannot
    // block us. Without a foreground window there is nobody to ask (a post to
    // no window would land in our own thread's queue).
    if (window == 0) return;
    PostMessageW(reinterpret_cast<HWND>(window), WM_INPUTLANGCHANGEREQUEST, 0,
                 static_cast<LPARAM>(layout));
}

}  // namespace scriva::win32
