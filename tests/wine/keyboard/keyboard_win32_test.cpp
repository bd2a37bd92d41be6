// The user32 layer of the Windows keyboard output, on real user32 (Wine):
// Unicode key events sent one per SendInput call arrive as WM_CHAR in a real
// window, unit by unit; the input record is as Windows expects it; the layout
// calls answer; the layout guard asks a non-English window to switch; and the
// landing check reads the foreground window, its process, focus, integrity
// level and held keys from the real calls: our own window is no target, a
// window of another process is, until a Ctrl is held on the X server.
// Prints one line per check; the exit code is the number of failed checks.
// Run with --target, the program only shows a window of its own until closed:
// the other process.
#include "win32/landing_check.h"
#include "win32/layout_guard.h"
#include "win32/user32_keyboard_api.h"

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

using scriva::TypingBlock;
using scriva::win32::LandingCheck;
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

const char* describe(std::optional<TypingBlock> block) {
    if (!block) return "lands";
    switch (*block) {
    case TypingBlock::NoFocus: return "NoFocus";
    case TypingBlock::OwnWindow: return "OwnWindow";
    case TypingBlock::ModifierHeld: return "ModifierHeld";
    case TypingBlock::ElevatedTarget: return "ElevatedTarget";
    case TypingBlock::KeysRefused: return "KeysRefused";
    case TypingBlock::Paused: return "Paused";
    case TypingBlock::FocusMoved: return "FocusMoved";
    }
    return "?";
}

constexpr wchar_t targetTitle[] = L"Scriva landing target";

// The --target process: a focused window of its own until it is closed.
int runTarget() {
    const HWND window = CreateWindowExW(0, L"STATIC", targetTitle, WS_OVERLAPPEDWINDOW | WS_VISIBLE, 50, 50, 300,
                                        150, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    if (!window) return 1;
    SetForegroundWindow(window);
    SetFocus(window);
    pump(60000, [&] { return !IsWindow(window); });
    return 0;
}

// Starts a Unix program through Wine's Z: drive (the root of the Unix file
// system). Wine gives no handle to wait on for it: callers watch its effect.
bool startUnix(const wchar_t* shellCommand) {
    std::wstring commandLine = std::wstring(L"Z:\\bin\\sh -c \"") + shellCommand + L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                        &process)) {
        return false;
    }
    if (process.hThread) CloseHandle(process.hThread);
    if (process.hProcess) CloseHandle(process.hProcess);
    return true;
}

DWORD WINAPI idleThread(void* stop) {
    WaitForSingleObject(static_cast<HANDLE>(stop), INFINITE);
    return 0;
}

// Our own window is in the foreground and focused.
void checkLandingOnOwnWindow(User32KeyboardApi& api) {
    const auto foreground = api.foregroundWindow();
    check(api.currentProcess() == GetCurrentProcessId() && api.windowProcess(foreground) == GetCurrentProcessId(),
          "GetWindowThreadProcessId gives our window's process, GetCurrentProcessId ours");
    check(api.threadHasFocusOrActiveWindow(GetCurrentThreadId()),
          "GetGUIThreadInfo: the thread of the focused window has a focus or active window");
    const HANDLE stop = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    DWORD idleId = 0;
    const HANDLE idle = CreateThread(nullptr, 0, idleThread, stop, 0, &idleId);
    check(idle && !api.threadHasFocusOrActiveWindow(idleId), "GetGUIThreadInfo: a thread without windows has neither");
    SetEvent(stop);
    if (idle) {
        WaitForSingleObject(idle, INFINITE);
        CloseHandle(idle);
    }
    CloseHandle(stop);

    LandingCheck landing;
    const auto block = landing.whyTypingWouldNotLand(api);
    std::printf("     own window: %s\n", describe(block));
    check(block == TypingBlock::OwnWindow, "our own window in the foreground: OwnWindow");

    // Under Debian 12's Wine every process is elevated at the high level;
    // Windows gives a process started normally the medium level.
    const std::optional<bool> elevated = api.currentProcessElevated();
    const auto level = api.processIntegrityLevel(GetCurrentProcessId());
    std::printf("     elevated %d, integrity level 0x%lX\n", elevated.value_or(false) ? 1 : 0,
                static_cast<unsigned long>(level.value_or(0)));
    check(elevated.has_value(), "TokenElevation answers");
    check(level && *level >= SECURITY_MANDATORY_LOW_RID && *level <= SECURITY_MANDATORY_SYSTEM_RID,
          "TokenIntegrityLevel answers with a level between low and system");
    check(!api.processIntegrityLevel(0), "a process that cannot be opened (the idle process, 0): refused");
}

// Some virtual key among the landing check's modifiers is down.
bool anyModifierDown(User32KeyboardApi& api) {
    namespace vk = scriva::win32::vk;
    for (int key : {vk::shift, vk::control, vk::alt, vk::leftWindows, vk::rightWindows}) {
        if (api.keyDown(key)) return true;
    }
    return false;
}

// The focused window of another process (this program with --target).
void checkLandingOnOtherProcess(User32KeyboardApi& api) {
    wchar_t self[MAX_PATH];
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    std::wstring commandLine = std::wstring(L"\"") + self + L"\" --target";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION target{};
    AllowSetForegroundWindow(ASFW_ANY);
    const bool started = CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                                        &startup, &target);
    check(started, "a target process started");
    if (!started) return;
    pump(10000, [&] { return api.windowProcess(api.foregroundWindow()) == target.dwProcessId; });
    const auto foreground = api.foregroundWindow();
    check(api.windowProcess(foreground) == target.dwProcessId,
          "GetWindowThreadProcessId gives the other process's id for its foreground window");
    check(api.threadHasFocusOrActiveWindow(api.windowThread(foreground)),
          "GetGUIThreadInfo: the other process's window thread has a focus or active window");
    check(api.processIntegrityLevel(target.dwProcessId).has_value(), "the other process's integrity level answers");

    // Same user, same level (and an elevated test under Wine): keys land.
    LandingCheck landing;
    check(!anyModifierDown(api), "no modifier down before the X server holds one");
    check(landing.whyTypingWouldNotLand(api) == std::nullopt, "another process's focused window: keys land");

    // A Ctrl held on the X server (XTest) while the window has the X focus.
    const bool pressed = startUnix(L"xdotool search --sync --name '^Scriva landing target$' windowfocus --sync"
                                   L" && xdotool keydown Control_L");
    std::optional<TypingBlock> held;
    pump(10000, [&] { return (held = landing.whyTypingWouldNotLand(api)) == TypingBlock::ModifierHeld; });
    std::printf("     Ctrl held: %s\n", describe(held));
    check(pressed && held == TypingBlock::ModifierHeld, "Ctrl held through XTest: ModifierHeld");
    const bool released = startUnix(L"xdotool keyup Control_L");
    std::optional<TypingBlock> after = held;
    pump(10000, [&] { return !(after = landing.whyTypingWouldNotLand(api)); });
    std::printf("     Ctrl released: %s\n", describe(after));
    check(released && !after, "Ctrl released: keys land again");

    PostMessageW(reinterpret_cast<HWND>(foreground), WM_CLOSE, 0, 0);
    WaitForSingleObject(target.hProcess, 10000);
    CloseHandle(target.hThread);
    CloseHandle(target.hProcess);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1 && std::strcmp(argv[1], "--target") == 0) return runTarget();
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

    SetForegroundWindow(window);
    SetFocus(window);
    pump(3000, [&] { return GetForegroundWindow() == window && GetFocus() == window; });
    checkLandingOnOwnWindow(api);
    checkLandingOnOtherProcess(api);

    DestroyWindow(window);
    std::printf("%d failed\n", failures);
    return failures;
}
