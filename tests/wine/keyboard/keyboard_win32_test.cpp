// The user32 layer of the Windows keyboard output, on real user32 (Wine):
// Unicode key events sent one per SendInput call arrive as WM_CHAR in a real
// window, unit by unit; the input record is as Windows expects it; the layout
// calls answer; and the layout guard asks a non-English window to switch.
// Prints one line per check; the exit code is the number of failed checks.
#include "win32/layout_guard.h"
#include "win32/user32_keyboard_api.h"

#include <cstddef>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

using scriva::win32::LayoutGuard;
using scriva::win32::LayoutHandle;
using scriva::win32::User32KeyboardApi;

namespace {

int failures = 0;

void check(bool ok, const char* what) {
    std::printf("%s %s\n", ok ? "ok  " : "FAIL", what);
    if (!ok) ++failures;
}

std::u16string received;                 // WM_CHAR units, in order
std::vector<LPARAM> languageRequests;    // lParam of WM_INPUTLANGCHANGEREQUEST

LRESULT CALLBACK windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_CHAR:
        received.push_back(static_cast<char16_t>(wParam));
        return 0;
    case WM_INPUTLANGCHANGEREQUEST:
        languageRequests.push_back(lParam);
        return 0;  // not passed on: the test thread keeps its layout
    default:
        return DefWindowProcW(window, message, wParam, lParam);
    }
}

// Runs the message loop for up to limitMs, or until done() holds.
template <typename Done>
void pump(DWORD limitMs, Done done) {
    const ULONGLONG end = GetTickCount64() + limitMs;
    while (!done() && GetTickCount64() < end) {
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);  // VK_PACKET key events become WM_CHAR here
            DispatchMessageW(&message);
        }
        Sleep(5);
    }
}

std::string hex(const std::u16string& units) {
    std::string out;
    char buffer[8];
    for (char16_t unit : units) {
        std::snprintf(buffer, sizeof buffer, "%04X ", static_cast<unsigned>(unit));
        out += buffer;
    }
    return out;
}

void typeUnits(User32KeyboardApi& api, const std::u16string& text) {
    // The same events WindowsUtils sends: each unit down then up, one call per event.
    for (char16_t unit : text) {
        api.sendUnicodeKey(unit, false);
        api.sendUnicodeKey(unit, true);
    }
}

void checkInputRecord() {
    const INPUT down = scriva::win32::unicodeKeyInput(0x0928, false);
    const INPUT up = scriva::win32::unicodeKeyInput(0x0928, true);
    check(sizeof(INPUT) == 40, "INPUT record is 40 bytes");
    check(down.type == INPUT_KEYBOARD && down.ki.wVk == 0 && down.ki.wScan == 0x0928 &&
              down.ki.dwFlags == KEYEVENTF_UNICODE && down.ki.time == 0 && down.ki.dwExtraInfo == 0,
          "key-down record: INPUT_KEYBOARD, wVk 0, wScan the unit, KEYEVENTF_UNICODE");
    check(up.ki.dwFlags == (KEYEVENTF_UNICODE | KEYEVENTF_KEYUP) && up.ki.wScan == 0x0928,
          "key-up record adds KEYEVENTF_KEYUP");
    // Zero-filled: the bytes after the keyboard member (the rest of the union) too.
    const auto* bytes = reinterpret_cast<const unsigned char*>(&down);
    bool zeroTail = true;
    for (std::size_t i = offsetof(INPUT, ki) + sizeof(KEYBDINPUT); i < sizeof(INPUT); ++i) zeroTail &= bytes[i] == 0;
    check(zeroTail, "record is zero-filled beyond the keyboard member");
}

// The real calls, except that the foreground window's layout reads as Hindi.
class HindiForeground final : public scriva::win32::KeyboardApi {
public:
    explicit HindiForeground(User32KeyboardApi& real) : m_real(real) {}
    bool sendUnicodeKey(char16_t unit, bool keyUp) override { return m_real.sendUnicodeKey(unit, keyUp); }
    scriva::win32::WindowHandle foregroundWindow() override { return m_real.foregroundWindow(); }
    scriva::win32::ThreadId windowThread(scriva::win32::WindowHandle w) override { return m_real.windowThread(w); }
    LayoutHandle keyboardLayout(scriva::win32::ThreadId) override { return 0x04390439; }
    LayoutHandle loadKeyboardLayout(const char16_t* name, unsigned flags) override {
        return m_real.loadKeyboardLayout(name, flags);
    }
    void requestInputLanguageChange(scriva::win32::WindowHandle w, LayoutHandle l) override {
        m_real.requestInputLanguageChange(w, l);
    }
    scriva::win32::ProcessId windowProcess(scriva::win32::WindowHandle w) override { return m_real.windowProcess(w); }
    scriva::win32::ProcessId currentProcess() override { return m_real.currentProcess(); }
    bool threadHasFocusOrActiveWindow(scriva::win32::ThreadId t) override {
        return m_real.threadHasFocusOrActiveWindow(t);
    }
    bool keyDown(int virtualKey) override { return m_real.keyDown(virtualKey); }
    std::optional<bool> currentProcessElevated() override { return m_real.currentProcessElevated(); }
    std::optional<scriva::win32::IntegrityLevel> processIntegrityLevel(scriva::win32::ProcessId p) override {
        return m_real.processIntegrityLevel(p);
    }

private:
    User32KeyboardApi& m_real;
};

}  // namespace

int main() {
    checkInputRecord();

    const HINSTANCE instance = GetModuleHandleW(nullptr);
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = windowProc;
    windowClass.hInstance = instance;
    windowClass.lpszClassName = L"ScrivaKeyboardTarget";
    RegisterClassW(&windowClass);
    const HWND window = CreateWindowExW(0, windowClass.lpszClassName, L"Scriva keyboard target",
                                        WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 400, 200, nullptr, nullptr,
                                        instance, nullptr);
    check(window != nullptr, "target window created");
    if (!window) return failures;
    SetForegroundWindow(window);
    SetFocus(window);
    pump(3000, [&] { return GetForegroundWindow() == window && GetFocus() == window; });

    User32KeyboardApi api;
    check(api.foregroundWindow() == reinterpret_cast<scriva::win32::WindowHandle>(window),
          "GetForegroundWindow gives the target window");
    check(api.windowThread(api.foregroundWindow()) == GetCurrentThreadId(),
          "GetWindowThreadProcessId gives the window's thread");
    check(api.keyboardLayout(GetCurrentThreadId()) != 0, "GetKeyboardLayout answers");

    struct Case {
        const char* name;
        std::u16string text;
    };
    const Case cases[] = {
        {"ASCII arrives as WM_CHAR", u"Hello, world 42!"},
        {"Devanagari arrives unit by unit", u"\u0928\u092E\u0938\u094D\u0924\u0947 \u0915\u094D\u0937"},
        {"surrogate pair arrives as its two units, high first", u"\U0001F600\U0001F44D"},
        {"lone surrogate arrives as itself", std::u16string(1, char16_t(0xD83D)) + u"a"},
    };
    for (const Case& c : cases) {
        received.clear();
        typeUnits(api, c.text);
        pump(3000, [&] { return received.size() >= c.text.size(); });
        pump(100, [] { return false; });  // nothing more may follow
        check(received == c.text, c.name);
        if (received != c.text) std::printf("     sent %s\n     got  %s\n", hex(c.text).c_str(), hex(received).c_str());
    }

    const LayoutHandle us = api.loadKeyboardLayout(LayoutGuard::firstEnglishLayout, LayoutGuard::loadFlags);
    check((us & 0xFFFF) == 0x0409, "LoadKeyboardLayoutW(\"00000409\") gives an English (US) layout");

    // An English foreground layout: the guard is spent and asks nothing.
    LayoutGuard guard;
    languageRequests.clear();
    check(!guard.requestEnglishIfNecessary(api) && guard.checked(), "English layout: no switch, guard spent");
    pump(200, [] { return false; });
    check(languageRequests.empty(), "English layout: no switch request");

    // A Hindi layout in the window's thread: the window is asked to switch to
    // English. Wine cannot make a layout of another language active, so there
    // only the reading of the foreground layout says Hindi; the loads and the
    // request are real.
    LoadKeyboardLayoutW(L"00000439", KLF_ACTIVATE);
    const bool hindiActive = (api.keyboardLayout(GetCurrentThreadId()) & 0xFF) == 0x39;
    std::printf("     Hindi layout %s\n", hindiActive ? "active" : "not available: reported by the test");
    HindiForeground hindiApi(api);
    guard.reset();
    check(guard.requestEnglishIfNecessary(hindiActive ? static_cast<scriva::win32::KeyboardApi&>(api) : hindiApi),
          "Hindi layout: switch requested");
    pump(2000, [] { return !languageRequests.empty(); });
    check(languageRequests.size() == 1 && static_cast<LayoutHandle>(languageRequests.front()) == us,
          "the window receives WM_INPUTLANGCHANGEREQUEST carrying the English (US) layout");
    check(!guard.requestEnglishIfNecessary(api), "then the guard is spent");

    DestroyWindow(window);
    std::printf("%d failed\n", failures);
    return failures;
}
