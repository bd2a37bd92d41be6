#include "user32_keyboard_api.h"

#include <cstring>

namespace scriva::win32 {

#ifdef _WIN64
static_assert(sizeof(INPUT) == 40, "the 64-bit INPUT record is 40 bytes");
#endif
static_assert(vk::shift == VK_SHIFT && vk::control == VK_CONTROL && vk::alt == VK_MENU &&
              vk::leftWindows == VK_LWIN && vk::rightWindows == VK_RWIN);
static_assert(mediumIntegrity == SECURITY_MANDATORY_MEDIUM_RID && highIntegrity == SECURITY_MANDATORY_HIGH_RID);

namespace {

// Closes a kernel handle when it goes out of scope.
class OwnedHandle {
public:
    explicit OwnedHandle(HANDLE handle = nullptr) : m_handle(handle) {}
    OwnedHandle(const OwnedHandle&) = delete;
    OwnedHandle& operator=(const OwnedHandle&) = delete;
    ~OwnedHandle() {
        if (m_handle) CloseHandle(m_handle);
    }
    HANDLE get() const { return m_handle; }
    HANDLE* out() { return &m_handle; }  // for a call that opens it; only while empty

private:
    HANDLE m_handle;
};

std::optional<IntegrityLevel> tokenIntegrityLevel(HANDLE token) {
    // The label and its SID in one buffer; a SID is at most SECURITY_MAX_SID_SIZE bytes.
    alignas(TOKEN_MANDATORY_LABEL) unsigned char buffer[sizeof(TOKEN_MANDATORY_LABEL) + SECURITY_MAX_SID_SIZE];
    DWORD size = 0;
    if (!GetTokenInformation(token, TokenIntegrityLevel, buffer, sizeof buffer, &size)) return std::nullopt;
    const PSID sid = reinterpret_cast<const TOKEN_MANDATORY_LABEL*>(buffer)->Label.Sid;
    if (!sid || !IsValidSid(sid)) return std::nullopt;
    const UCHAR count = *GetSidSubAuthorityCount(sid);
    if (count == 0) return std::nullopt;
    return *GetSidSubAuthority(sid, count - 1u);
}

}  // namespace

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

ProcessId User32KeyboardApi::windowProcess(WindowHandle window) {
    DWORD process = 0;
    GetWindowThreadProcessId(reinterpret_cast<HWND>(window), &process);
    return process;
}

ProcessId User32KeyboardApi::currentProcess() { return GetCurrentProcessId(); }

bool User32KeyboardApi::threadHasFocusOrActiveWindow(ThreadId thread) {
    GUITHREADINFO info;
    std::memset(&info, 0, sizeof info);
    info.cbSize = sizeof info;
    if (!GetGUIThreadInfo(thread, &info)) return false;
    return info.hwndFocus != nullptr || info.hwndActive != nullptr;
}

bool User32KeyboardApi::keyDown(int virtualKey) {
    return (static_cast<unsigned short>(GetAsyncKeyState(virtualKey)) & 0x8000u) != 0;
}

std::optional<bool> User32KeyboardApi::currentProcessElevated() {
    OwnedHandle token;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, token.out())) return std::nullopt;
    TOKEN_ELEVATION elevation{};
    DWORD size = 0;
    if (!GetTokenInformation(token.get(), TokenElevation, &elevation, sizeof elevation, &size)) return std::nullopt;
    return elevation.TokenIsElevated != 0;
}

std::optional<IntegrityLevel> User32KeyboardApi::processIntegrityLevel(ProcessId process) {
    // The limited right is what a medium-level process is granted on an
    // elevated one of the same user; without it, the level stays unknown.
    const OwnedHandle handle(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, process));
    if (!handle.get()) return std::nullopt;
    OwnedHandle token;
    if (!OpenProcessToken(handle.get(), TOKEN_QUERY, token.out())) return std::nullopt;
    return tokenIntegrityLevel(token.get());
}

}  // namespace scriva::win32
