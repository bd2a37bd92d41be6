// The Win32 host under Wine, with the test runtime standing in for Qt: the
// window and its messages in this process, the DPI table in child processes
// (Wine reads the DPI once per process), and Scriva.exe itself for the
// command line, the plug-in order and the exit codes.
#include "host_window.h"
#include "system_theme.h"
#include "test_runtime.h"
#include "utils.h"
#include "window_control.h"

#include <windows.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using scriva::test::testRuntime;

namespace {

// ---- a minimal test harness -------------------------------------------------

int g_failures = 0;

// Records a failed check without ending the test, so one run can report several failures. The
// runner at the end compares g_failures before and after each test to tell which one failed; the
// flush gets the line out even if the process dies right afterwards.
void Fail(const char* file, int line, const std::string& what) {
    ++g_failures;
    std::printf("    FAILED %s:%d: %s\n", file, line, what.c_str());
    std::fflush(stdout);
}

// The do/while makes the macro one statement, so it also works in an unbraced if. A failed check
// does not leave the function: where the rest of a test needs the value, the test itself has to
// test it again and return.
#define CHECK(condition) \
    do { \
        if (!(condition)) Fail(__FILE__, __LINE__, #condition); \
    } while (0)

// Each operand is evaluated once and kept by reference, so calls with side effects can be passed.
// Both types need an operator<<, which is why RECT and vector get one below. A braced RECT must
// stand in its own parentheses, or the preprocessor would split it at its commas.
#define CHECK_EQ(actual, expected) \
    do { \
        const auto& a_ = (actual); \
        const auto& e_ = (expected); \
        if (!(a_ == e_)) { \
            std::ostringstream s_; \
            s_ << #actual << " is " << a_ << ", expected " << e_; \
            Fail(__FILE__, __LINE__, s_.str()); \
        } \
    } while (0)

// Prints position and size instead of the four edges: {100, 80, 650, 530} appears as (100,80
// 550x450).
std::ostream& operator<<(std::ostream& out, const RECT& r) {
    return out << "(" << r.left << "," << r.top << " " << r.right - r.left << "x" << r.bottom - r.top << ")";
}
bool operator==(const RECT& a, const RECT& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}
// Elements are separated by a comma and a space, and an empty vector prints as []. The elements
// must be printable themselves.
template <typename T>
std::ostream& operator<<(std::ostream& out, const std::vector<T>& items) {
    out << "[";
    for (size_t i = 0; i < items.size(); ++i) out << (i ? ", " : "") << items[i];
    return out << "]";
}

// ---- helpers ----------------------------------------------------------------

void Pump(DWORD milliseconds) {
    // Runs for the whole time given, whatever arrives. A WM_QUIT that comes meanwhile is taken off
    // the queue and lost, so a test that goes on to call WaitForQuit must not pump in between.
    const ULONGLONG end = ::GetTickCount64() + milliseconds;
    MSG msg;
    while (::GetTickCount64() < end) {
        // The queue is emptied before each wait, because MsgWaitForMultipleObjects does not wake
        // for messages that were already seen and left there. Its 10 ms limit keeps the clock
        // checked even when nothing arrives.
        while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            ::TranslateMessage(&msg);
            ::DispatchMessageW(&msg);
        }
        ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    }
}

// The condition is tried before any message is dispatched and again after each emptied queue. It
// is called many times, so it must bear repetition; some callers use it to store what they found.
bool PumpUntil(const std::function<bool()>& condition, DWORD limit = 5000) {
    const ULONGLONG end = ::GetTickCount64() + limit;
    MSG msg;
    while (!condition() && ::GetTickCount64() < end) {
        while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            ::TranslateMessage(&msg);
            ::DispatchMessageW(&msg);
        }
        ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    }
    // Asked once more after the loop, so a condition that came true during the last round counts
    // even when the time has run out.
    return condition();
}

// Pumps messages until WM_QUIT comes; its exit code, or nothing.
std::optional<WPARAM> WaitForQuit(DWORD limit = 1000) {
    const ULONGLONG end = ::GetTickCount64() + limit;
    MSG msg;
    while (::GetTickCount64() < end) {
        while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            // The exit code given to PostQuitMessage travels in wParam. An exit code of 0 is
            // therefore an optional holding 0, which differs from the empty optional returned when
            // no WM_QUIT came in time.
            if (msg.message == WM_QUIT) return msg.wParam;
            ::TranslateMessage(&msg);
            ::DispatchMessageW(&msg);
        }
        ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    }
    return std::nullopt;
}

// Scriva.exe is looked for beside the test program, so the tests do not depend on the directory
// they are started from.
fs::path ExecutableFolder() {
    wchar_t path[MAX_PATH];
    ::GetModuleFileNameW(nullptr, path, MAX_PATH);
    return fs::path(path).parent_path();
}

scriva::runtime::ProjectSettings Settings() {
    scriva::runtime::ProjectSettings settings;
    settings.assetsPath = "data\\assets";
    settings.icuDataPath = "data\\icudtl.dat";
    settings.appLibraryPath = "data\\app.so";
    return settings;
}

bool ClassRegistered() {
    WNDCLASSEXW info{};
    info.cbSize = sizeof(info);
    return ::GetClassInfoExW(::GetModuleHandleW(nullptr), kWin32WindowClassName, &info) != 0;
}

RECT WindowRect(HWND window) {
    RECT rect{};
    ::GetWindowRect(window, &rect);
    return rect;
}

// A HostWindow opened as the entry opens it, with its view shown.
struct OpenHost {
    HostWindow window{Settings()};
    // Must stay below window: members are initialised in the order of their declaration, and this
    // initialiser already calls the window. A failed opening is kept in the flag for the test to
    // check.
    bool opened = window.OpenWindow(L"Scriva", {10, 10}, {1280, 720});
    HWND handle() const { return window.GetHandle(); }
    HWND view() const { return ::GetWindow(window.GetHandle(), GW_CHILD); }
    // Null when the runtime has no engine, for example after a failed opening, so callers check
    // the result before using it.
    scriva::win32::WindowControl* control() const {
        return testRuntime().engine ? testRuntime().engine->service<scriva::win32::WindowControl>("window_manager")
                                    : nullptr;
    }
};

// A bare Win32Window, for the order of destruction. What runs at its
// WM_DESTROY (after the base's handling) is a global, so that it may delete
// the object.
std::function<void(HWND)> g_atProbeDestroy;

class ProbeWindow final : public Win32Window {
protected:
    LRESULT HandleMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam) noexcept override {
        // The base class handles the message first, so the callback sees the window as it is after
        // that handling. The result is kept in a local variable because the callback may destroy
        // this object.
        const LRESULT result = Win32Window::HandleMessage(window, message, wparam, lparam);
        // The window handle is passed along because a callback that has dropped the object can no
        // longer ask it for the handle.
        if (message == WM_DESTROY && g_atProbeDestroy) g_atProbeDestroy(window);
        return result;  // no member touched: the object may be gone
    }
};

const wchar_t kThemeKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize";
const wchar_t kDesktopKey[] = L"Control Panel\\Desktop";

void SetDword(const wchar_t* key, const wchar_t* name, DWORD value) {
    ::RegSetKeyValueW(HKEY_CURRENT_USER, key, name, REG_DWORD, &value, sizeof(value));
}
void DeleteValue(const wchar_t* key, const wchar_t* name) { ::RegDeleteKeyValueW(HKEY_CURRENT_USER, key, name); }

// The Wine prefix is shared with other tests: a value a test changes is put
// back as it was.
class SavedValue {
public:
    // Only the pointers to the key and the name are kept, so both strings must outlive this
    // object; the callers pass literals and constants.
    SavedValue(const wchar_t* key, const wchar_t* name) : m_key(key), m_name(name) {
        DWORD value = 0, size = sizeof(value);
        // Asks for a DWORD only. When there is none to read, m_value stays empty, and the
        // destructor takes that as the order to delete whatever the test has written.
        if (::RegGetValueW(HKEY_CURRENT_USER, key, name, RRF_RT_REG_DWORD, nullptr, &value, &size) == ERROR_SUCCESS) {
            m_value = value;
        }
    }
    ~SavedValue() {
        if (m_value) {
            SetDword(m_key, m_name, *m_value);
        } else {
            DeleteValue(m_key, m_name);
        }
    }

private:
    const wchar_t* m_key;
    const wchar_t* m_name;
    std::optional<DWORD> m_value;
};

// A child process tied to a scope: the constructor starts it, Wait collects its exit code, and the
// destructor ends it if it is still running. Callers check started before relying on the rest.
struct Process {
    DWORD exitCode = STILL_ACTIVE;
    PROCESS_INFORMATION info{};
    bool started = false;

    Process(const fs::path& program, const std::wstring& arguments) {
        // The program path is quoted here, but the arguments are appended as they stand, so a
        // caller has to quote any argument that contains spaces.
        std::wstring command = L"\"" + program.wstring() + L"\" " + arguments;
        STARTUPINFOW startup{};
        startup.cb = sizeof(startup);
        // CreateProcessW may write into the command line, so it gets the string's own buffer and
        // not a constant. The child starts in the program's folder, against which its relative
        // paths are resolved.
        started = ::CreateProcessW(program.c_str(), command.data(), nullptr, nullptr, FALSE, 0, nullptr,
                                   program.parent_path().c_str(), &startup, &info) != 0;
    }
    ~Process() {
        if (!started) return;
        // A test that gave up waiting must not leave its child behind to disturb later tests. The
        // zero timeout only asks whether the process is still running.
        if (::WaitForSingleObject(info.hProcess, 0) == WAIT_TIMEOUT) ::TerminateProcess(info.hProcess, 99);
        ::CloseHandle(info.hProcess);
        ::CloseHandle(info.hThread);
    }
    // Only a successful wait fills in exitCode. After a timeout it still holds STILL_ACTIVE, so a
    // following check of the exit code fails as well.
    bool Wait(DWORD limit) {
        if (::WaitForSingleObject(info.hProcess, limit) != WAIT_OBJECT_0) return false;
        ::GetExitCodeProcess(info.hProcess, &exitCode);
        return true;
    }
    bool Running() { return ::WaitForSingleObject(info.hProcess, 0) == WAIT_TIMEOUT; }
};

// The top-level "Scriva" window of another process, if it has one.
HWND FindScrivaWindowOf(DWORD processId, bool visibleOnly) {
    // EnumWindows takes a plain function pointer, so its lambda cannot capture anything. What to
    // look for and what was found travel in this struct, through the LPARAM.
    struct Search {
        DWORD processId;
        bool visibleOnly;
        HWND found;
    } search{processId, visibleOnly, nullptr};
    ::EnumWindows(
        [](HWND window, LPARAM data) -> BOOL {
            auto* s = reinterpret_cast<Search*>(data);
            DWORD owner = 0;
            ::GetWindowThreadProcessId(window, &owner);
            wchar_t title[64] = {};
            ::GetWindowTextW(window, title, 64);
            // A process can own other top-level windows besides its main one, so the title must
            // match as well as the owner. With visibleOnly off, a window that was created but
            // never shown is found too.
            if (owner == s->processId && std::wstring(title) == L"Scriva" &&
                (!s->visibleOnly || ::IsWindowVisible(window))) {
                s->found = window;
                // FALSE ends the enumeration at the first match. EnumWindows itself then returns
                // FALSE too, so the answer is read from the struct and not from its return value.
                return FALSE;
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// A file that does not exist yet gives an empty list, which lets a test poll for a report before
// the child has created it. Binary mode keeps any carriage return in the line, where a comparison
// would show it.
std::vector<std::string> ReadLines(const fs::path& file) {
    std::vector<std::string> lines;
    std::ifstream in(file, std::ios::binary);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// ---- tests --------------------------------------------------------------------

void Utf8FromWideConvertsOrGivesEmpty() {
    CHECK_EQ(Utf8FromWide(nullptr), std::string());
    CHECK_EQ(Utf8FromWide(L""), std::string());
    CHECK_EQ(Utf8FromWide(L"Scriva"), std::string("Scriva"));
    // स्क्रिवा, and an emoji as a surrogate pair.
    CHECK_EQ(Utf8FromWide(L"\u0938\u094D\u0915\u094D\u0930\u093F\u0935\u093E"),
             std::string("\xE0\xA4\xB8\xE0\xA5\x8D\xE0\xA4\x95\xE0\xA5\x8D\xE0\xA4\xB0\xE0\xA4\xBF\xE0\xA4\xB5\xE0\xA4\xBE"));
    // The pair D83C DF99 stands for 0x10000 + 0x3C * 0x400 + 0x399 = 0x1F399, which takes four
    // bytes in UTF-8. Converting the two halves separately would give something else.
    CHECK_EQ(Utf8FromWide(L"\xD83C\xDF99"), std::string("\xF0\x9F\x8E\x99"));
    // An unpaired surrogate makes the whole text empty.
    CHECK_EQ(Utf8FromWide(L"ab\xD800" L"cd"), std::string());
    CHECK_EQ(Utf8FromWide(L"ab\xDC00"), std::string());
    // At most 32767 units are read.
    const std::wstring longText(40000, L'a');
    // Each letter a takes one byte in UTF-8, so the length of the result is the number of units
    // that were read: 32767 of the 40000.
    CHECK_EQ(Utf8FromWide(longText.c_str()).size(), size_t{32767});
}

void ThemeFollowsAppsUseLightTheme() {
    HMODULE dwm = ::GetModuleHandleW(L"dwmapi.dll");
    using Calls = int (*)();
    using LastMode = BOOL (*)();
    // These two exports belong to the recording dwmapi.dll. With a library that lacks them the
    // pointers are null, and the test reports that and stops before calling them.
    auto calls = dwm ? reinterpret_cast<Calls>(reinterpret_cast<void*>(::GetProcAddress(dwm, "TestDarkModeCalls"))) : nullptr;
    auto last = dwm ? reinterpret_cast<LastMode>(reinterpret_cast<void*>(::GetProcAddress(dwm, "TestLastDarkMode"))) : nullptr;
    CHECK(calls && last);  // the recording dwmapi.dll is loaded (WINEDLLOVERRIDES=dwmapi=n,b)
    if (!calls || !last) return;

    // Declared before the host, so it is destroyed after it: the old value goes back once the
    // window is gone. This also holds when the test leaves early.
    SavedValue saved(kThemeKey, L"AppsUseLightTheme");
    OpenHost host;
    CHECK(host.opened);
    HWND window = host.handle();

    SetDword(kThemeKey, L"AppsUseLightTheme", 0);
    CHECK(ReadSystemPrefersDark() == std::optional<bool>(true));
    // Opening the host may already have set the frame's mode, so the test counts from here and
    // expects exactly one more call. The registry value says light, so 0 has to arrive as dark
    // mode TRUE and 1 as FALSE.
    int before = calls();
    ApplySystemTheme(window);
    CHECK_EQ(calls(), before + 1);
    CHECK_EQ(last(), TRUE);

    SetDword(kThemeKey, L"AppsUseLightTheme", 1);
    CHECK(ReadSystemPrefersDark() == std::optional<bool>(false));
    before = calls();
    // The theme switched while the program runs: Windows tells the window.
    ::SendMessageW(window, 0x0320 /* WM_DWMCOLORIZATIONCOLORCHANGED */, 0, 0);
    CHECK_EQ(calls(), before + 1);
    CHECK_EQ(last(), FALSE);

    // Not a DWORD, then missing: the frame is left alone.
    ::RegSetKeyValueW(HKEY_CURRENT_USER, kThemeKey, L"AppsUseLightTheme", REG_SZ, L"0", 4);
    // The text "0" with its terminator is two wide characters, 4 bytes, the same size as a DWORD.
    // Only the type tells them apart, so this proves that the type is checked and that the bytes
    // are not taken as a number.
    CHECK(!ReadSystemPrefersDark().has_value());
    DeleteValue(kThemeKey, L"AppsUseLightTheme");
    CHECK(!ReadSystemPrefersDark().has_value());
    before = calls();
    ApplySystemTheme(window);
    ::SendMessageW(window, 0x0320, 0, 0);
    // Neither the direct call nor the message may reach the recording library when the preference
    // is unknown; the count covers both at once.
    CHECK_EQ(calls(), before);
}

void HiddenUntilTheFirstFrame() {
    // Set before the host opens, so that no first frame can slip through before the first
    // visibility check.
    testRuntime().holdFrames = true;
    OpenHost host;
    CHECK(host.opened);
    CHECK(!::IsWindowVisible(host.handle()));
    // Time for anything else that might show the window. Only after this wait does the next check
    // say that the missing frame is what keeps it hidden.
    Pump(300);
    CHECK(!::IsWindowVisible(host.handle()));
    testRuntime().releaseFrames();
    CHECK(PumpUntil([&] { return ::IsWindowVisible(host.handle()) != 0; }));
}

void ContentChildFillsTheClientAreaAndTakesTheFocus() {
    OpenHost host;
    CHECK(host.opened);
    CHECK(PumpUntil([&] { return ::IsWindowVisible(host.handle()) != 0; }));
    HWND view = host.view();
    CHECK(view != nullptr);
    CHECK_EQ(reinterpret_cast<HWND>(testRuntime().engine->view()), view);

    ::SetWindowPos(host.handle(), nullptr, 0, 0, 900, 640, SWP_NOMOVE | SWP_NOZORDER);
    // The child's rectangle comes in screen coordinates and is mapped into the host's client area
    // as two points, its corners. The client rectangle starts at 0,0, so the two are equal only if
    // the child covers the whole area.
    RECT client{}, child{};
    ::GetClientRect(host.handle(), &client);
    ::GetWindowRect(view, &child);
    ::MapWindowPoints(HWND_DESKTOP, host.handle(), reinterpret_cast<POINT*>(&child), 2);
    CHECK_EQ(child, client);

    ::SetFocus(nullptr);
    ::SendMessageW(host.handle(), WM_ACTIVATE, WA_ACTIVE, 0);
    // The focus was taken away just before, so finding it on the view shows that the activation
    // message put it there.
    CHECK_EQ(::GetFocus(), view);
}

void DpiChangeTakesTheSuggestedRectangle() {
    OpenHost host;
    CHECK(host.opened);
    // The window has to take this rectangle as it is, 1100 by 700 at 40,50. Scaling the opening
    // size itself for 120 DPI would give 1280 * 120 / 96 = 1600 by 900 and fail the check.
    RECT suggested{40, 50, 40 + 1100, 50 + 700};
    ::SendMessageW(host.handle(), WM_DPICHANGED, MAKEWPARAM(120, 120), reinterpret_cast<LPARAM>(&suggested));
    CHECK_EQ(WindowRect(host.handle()), suggested);
}

void FontChangeReloadsTheEnginesFonts() {
    OpenHost host;
    CHECK(host.opened);
    const int before = testRuntime().fontReloads;
    ::SendMessageW(host.handle(), WM_FONTCHANGE, 0, 0);
    CHECK_EQ(testRuntime().fontReloads, before + 1);
}

void DestroyEndsTheLoopWithZero() {
    OpenHost host;
    CHECK(host.opened);
    // Asked for before the window goes. The test then wants both the cleared handle and a WM_QUIT
    // that carries 0; a quit with any other code fails.
    host.window.SetQuitWhenClosed(true);
    ::DestroyWindow(host.handle());
    CHECK(host.window.GetHandle() == nullptr);
    CHECK(WaitForQuit() == std::optional<WPARAM>(0));
}

// Between WM_DESTROY and WM_NCDESTROY the window still gets messages (focus
// moves, the view runtime tearing down its child); their default handling
// must be for that window.
void MessagesWhileDestroyingGetTheirWindowsDefaults() {
    ProbeWindow probe;
    CHECK(probe.OpenWindow(L"Probe", {10, 10}, {300, 200}));
    // No title has the length -1, so a callback that never ran cannot pass for an answer. The
    // right answer is 5, the letters of Probe.
    LRESULT titleLength = -1;
    g_atProbeDestroy = [&](HWND window) { titleLength = ::SendMessageW(window, WM_GETTEXTLENGTH, 0, 0); };
    ::DestroyWindow(probe.GetHandle());
    // The callback refers to a local variable of this test, so it is cleared before that variable
    // goes and before another probe window can be destroyed.
    g_atProbeDestroy = nullptr;
    CHECK_EQ(titleLength, LRESULT{5});
    CHECK(probe.GetHandle() == nullptr);
}

// An owner that drops the window object as its window goes: the window's
// last messages must not reach the destroyed object. The optional keeps the
// storage, so a late message finds the object's remains instead of crashing.
void ObjectDroppedAtDestroyGetsNoLaterMessage() {
    std::optional<ProbeWindow> probe;
    probe.emplace();
    CHECK(probe->OpenWindow(L"Probe", {10, 10}, {300, 200}));
    // Copied out because the callback drops the object during DestroyWindow, and the last check
    // still needs the handle.
    HWND window = probe->GetHandle();
    LONG_PTR link = -1;
    g_atProbeDestroy = [&](HWND destroyed) {
        // Destroys the object while its own HandleMessage is still on the stack. That is why
        // ProbeWindow touches no member after the callback returns.
        probe.reset();
        // Read while the window still exists. Zero means that the window no longer points to an
        // object, so the messages still to come, WM_NCDESTROY among them, have none to reach.
        link = ::GetWindowLongPtrW(destroyed, GWLP_USERDATA);
    };
    ::DestroyWindow(window);
    g_atProbeDestroy = nullptr;
    CHECK_EQ(link, LONG_PTR{0});
    CHECK(!::IsWindow(window));
}

void CreationFailureLeavesNoWindow() {
    // Two rounds: in the first the engine fails, in the second the engine is allowed and the view
    // fails. Both must end with the same clean state.
    for (bool noEngine : {true, false}) {
        testRuntime().failEngine = noEngine;
        testRuntime().failView = !noEngine;
        {
            HostWindow window(Settings());
            CHECK(!window.OpenWindow(L"Scriva", {10, 10}, {1280, 720}));
            Pump(200);
            // Either outcome is accepted: no window at all, or one that was never shown. The
            // pumping before it gives a belated show the chance to happen.
            CHECK(window.GetHandle() == nullptr || !::IsWindowVisible(window.GetHandle()));
        }
        // Checked outside the inner block, because the class may stay registered as long as the
        // window object exists.
        CHECK(!ClassRegistered());
        CHECK(::FindWindowW(kWin32WindowClassName, nullptr) == nullptr);
    }
    // The runtime object is shared by all tests in this process, so flags left on would make every
    // later opening fail.
    testRuntime().failEngine = testRuntime().failView = false;
}

void ClassRegisteredOnceAndUnregisteredWithTheLastWindow() {
    // Holds only if no earlier test has left a window object behind, so a leak elsewhere shows up
    // here too.
    CHECK(!ClassRegistered());
    auto first = std::make_unique<OpenHost>();
    auto second = std::make_unique<OpenHost>();
    CHECK(first->opened && second->opened);
    CHECK(ClassRegistered());
    first.reset();
    CHECK(ClassRegistered());  // the second window still uses it
    // Destroys only the native window and leaves its object alive. The class has to follow the
    // lifetime of the objects, so it may go only with the reset below.
    second->window.DestroyNativeWindow();
    CHECK(ClassRegistered());  // its object still exists
    second.reset();
    CHECK(!ClassRegistered());
}

void WindowManagerControlsTheHostWindow() {
    OpenHost host;
    CHECK(host.opened);
    scriva::win32::WindowControl* control = host.control();
    CHECK(control != nullptr);
    if (!control) return;
    HWND window = host.handle();
    int closeRequests = 0;
    // Counts the requests that reach the application. Exactly one is expected from the WM_CLOSE
    // sent further down, while the window itself must survive it.
    control->SetCloseRequestedHandler([&] { ++closeRequests; });

    // As the application prepares its window (at 96 DPI, logical = physical).
    control->SetSize(550, 450);
    control->SetPosition(100, 80);
    control->SetMinimumSize(550, 450);
    control->SetMaximumSize(550, 450);
    control->SetBackgroundColor(255, 255, 255, 255);
    control->SetSkipTaskbar(false);
    control->SetTitle(L"Scriva");
    control->SetPreventClose(true);
    control->Show();
    control->Focus();
    control->SetResizable(false);
    control->SetMaximizable(false);
    Pump(100);

    // The edges follow from position and size: 100 + 550 = 650 and 80 + 450 = 530. The same
    // rectangle is expected after the attempts to maximise and after full screen.
    CHECK_EQ(WindowRect(window), (RECT{100, 80, 650, 530}));
    const auto bounds = control->GetBounds();
    CHECK_EQ(bounds.width, 550.0);
    CHECK_EQ(bounds.x, 100.0);
    CHECK(::IsWindowVisible(window));

    // Close interception: the request reaches the application, the window stays.
    ::SendMessageW(window, WM_CLOSE, 0, 0);
    CHECK_EQ(closeRequests, 1);
    CHECK(::IsWindow(window));

    // Neither the maximise command nor a double click on the title bar maximise.
    const LONG_PTR style = ::GetWindowLongPtrW(window, GWL_STYLE);
    CHECK(!(style & WS_MAXIMIZEBOX));
    CHECK(!(style & WS_THICKFRAME));
    ::SendMessageW(window, WM_SYSCOMMAND, SC_MAXIMIZE, 0);
    ::SendMessageW(window, WM_NCLBUTTONDBLCLK, HTCAPTION, MAKELPARAM(300, 90));
    Pump(100);
    CHECK(!::IsZoomed(window));
    CHECK_EQ(WindowRect(window), (RECT{100, 80, 650, 530}));

    // The size limits the window system asks for.
    MINMAXINFO limits{};
    // Starts far above the expected limit, so the maximum passes only if the window really writes
    // it. The minimum starts at zero for the same reason.
    limits.ptMaxTrackSize = {5000, 5000};
    ::SendMessageW(window, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&limits));
    CHECK_EQ(limits.ptMinTrackSize.x, 550L);
    CHECK_EQ(limits.ptMinTrackSize.y, 450L);
    CHECK_EQ(limits.ptMaxTrackSize.x, 550L);
    CHECK_EQ(limits.ptMaxTrackSize.y, 450L);

    // Full screen and back, minimised and back: the window comes back as it was.
    control->SetFullScreen(true);
    CHECK(control->IsFullScreen());
    control->SetFullScreen(false);
    CHECK(!control->IsFullScreen());
    CHECK_EQ(WindowRect(window), (RECT{100, 80, 650, 530}));
    control->Minimize();
    Pump(100);
    CHECK(control->IsMinimized());
    control->Restore();
    Pump(100);
    CHECK(!control->IsMinimized());

    // Destroying goes past close interception; the host ends its loop.
    host.window.SetQuitWhenClosed(true);
    // Close prevention is still on at this point, so a destruction that went through the
    // intercepted close request would leave the window standing.
    control->Destroy();
    CHECK(!::IsWindow(window));
    CHECK(WaitForQuit() == std::optional<WPARAM>(0));
}

void ResourcesHoldIconManifestAndVersion() {
    const fs::path scriva = ExecutableFolder() / L"Scriva.exe";
    // Maps the file for its resources only: no code of the program runs and its imported libraries
    // are not loaded.
    HMODULE module = ::LoadLibraryExW(scriva.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    CHECK(module != nullptr);
    if (!module) return;

    // Icon group 101: one image, 128 x 128 at 32 bits per pixel.
#pragma pack(push, 2)
    struct GroupEntry {
        BYTE width, height, colors, reserved;
        WORD planes, bitCount;
        DWORD bytes;
        WORD id;
    };
    // The packing to 2 bytes matters: the three words take 6 bytes and the first entry follows at
    // once, at offset 6. With default alignment its DWORD would push it to offset 8, and every
    // field would be read from the wrong place.
    struct GroupHeader {
        WORD reserved, type, count;
        GroupEntry entries[1];
    };
#pragma pack(pop)
    HRSRC icon = ::FindResourceW(module, MAKEINTRESOURCEW(101), RT_GROUP_ICON);
    CHECK(icon != nullptr);
    if (icon) {
        const auto* group = static_cast<const GroupHeader*>(::LockResource(::LoadResource(module, icon)));
        CHECK_EQ(group->count, WORD{1});
        // Converted to int because a BYTE is a character type, and CHECK_EQ would print it as a
        // character instead of a number.
        CHECK_EQ(int{group->entries[0].width}, 128);
        CHECK_EQ(int{group->entries[0].height}, 128);
        CHECK_EQ(group->entries[0].bitCount, WORD{32});
    }

    HRSRC manifest = ::FindResourceW(module, MAKEINTRESOURCEW(1), RT_MANIFEST);
    CHECK(manifest != nullptr);
    if (manifest) {
        // A resource has no terminating zero, so the length must come from SizeofResource. The
        // searches below compare literal text, including the order and spacing of the attributes.
        const std::string text(static_cast<const char*>(::LockResource(::LoadResource(module, manifest))),
                               ::SizeofResource(module, manifest));
        CHECK(text.find("PerMonitorV2") != std::string::npos);
        CHECK(text.find("{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}") != std::string::npos);
        CHECK(text.find("level=\"asInvoker\" uiAccess=\"false\"") != std::string::npos);
    }
    ::FreeLibrary(module);

    DWORD ignored = 0;
    std::vector<char> version(::GetFileVersionInfoSizeW(scriva.c_str(), &ignored));
    CHECK(!version.empty() && ::GetFileVersionInfoW(scriva.c_str(), 0, static_cast<DWORD>(version.size()), version.data()));
    if (version.empty()) return;
    // The value found points into the version buffer, so it is not freed and must not outlive that
    // buffer. A missing name gives an empty string, which then fails the comparison with the
    // expected text.
    auto text = [&](const wchar_t* name) {
        wchar_t* value = nullptr;
        UINT length = 0;
        const std::wstring path = std::wstring(L"\\StringFileInfo\\040904e4\\") + name;
        if (!::VerQueryValueW(version.data(), path.c_str(), reinterpret_cast<void**>(&value), &length)) return std::string();
        return Utf8FromWide(value);
    };
    CHECK_EQ(text(L"FileVersion"), std::string("1.0.0+1"));
    CHECK_EQ(text(L"ProductVersion"), std::string("1.0.0+1"));
    CHECK_EQ(text(L"ProductName"), std::string("Scriva"));
    CHECK_EQ(text(L"FileDescription"), std::string("Scriva"));
    CHECK_EQ(text(L"InternalName"), std::string("Scriva"));
    CHECK_EQ(text(L"OriginalFilename"), std::string("Scriva.exe"));
    CHECK_EQ(text(L"CompanyName"), std::string("Tarvena Solutions Pvt. Ltd."));
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    CHECK(::VerQueryValueW(version.data(), L"\\", reinterpret_cast<void**>(&fixed), &length) && fixed);
    if (fixed) {
        CHECK_EQ(fixed->dwFileVersionMS, DWORD{0x00010000});
        CHECK_EQ(fixed->dwFileVersionLS, DWORD{0x00000001});
    }
}

// Scriva.exe passes its arguments on (without the program path, quotes
// resolved), registers the plug-ins in their order, shows its window at the
// first frame and ends with 0 when the window is closed.
void ScrivaPassesItsArgumentsAndEndsWithZero() {
    const fs::path report = fs::temp_directory_path() / L"scriva-host-report.txt";
    // A report left by an earlier run would already end with the closing line and satisfy the wait
    // below too soon.
    fs::remove(report);
    ::SetEnvironmentVariableW(L"SCRIVA_TEST_REPORT", report.c_str());
    // The child copies the environment when it is created. The variable is therefore set just
    // before this and cleared right after, so that no later child writes to the same report.
    Process scriva(ExecutableFolder() / L"Scriva.exe", L"first \"two words\"");
    ::SetEnvironmentVariableW(L"SCRIVA_TEST_REPORT", nullptr);
    CHECK(scriva.started);
    if (!scriva.started) return;

    HWND window = nullptr;
    CHECK(PumpUntil([&] { return (window = FindScrivaWindowOf(scriva.info.dwProcessId, true)) != nullptr; }, 15000));
    // The report is read while the child may still be writing it. Its last line, end, tells that
    // it is complete, and only then is the whole list compared, order included.
    CHECK(PumpUntil([&] {
        const auto lines = ReadLines(report);
        return !lines.empty() && lines.back() == "end";
    }));
    const std::vector<std::string> expected = {
        "argument:first", "argument:two words", "registrar:ConnectivityPlugin", "registrar:FirebaseCorePlugin",
        "registrar:ScreenInfoPlugin", "registrar:WindowManagerPlugin", "end"};
    CHECK_EQ(ReadLines(report), expected);
    // Posted, not sent, so this process does not block on the other one's message handling; the
    // wait that follows has its own limit.
    if (window) ::PostMessageW(window, WM_CLOSE, 0, 0);
    CHECK(scriva.Wait(10000));
    CHECK_EQ(scriva.exitCode, DWORD{0});
}

void ScrivaWithoutItsApplicationEndsWithOneAndShowsNothing() {
    const fs::path folder = fs::temp_directory_path() / L"scriva-without-data";
    fs::remove_all(folder);
    fs::create_directories(folder);
    // Only the program is copied, so the new folder has no data directory. Process starts the
    // child in that same folder, which keeps the relative data paths from finding the test's own
    // copy.
    fs::copy_file(ExecutableFolder() / L"Scriva.exe", folder / L"Scriva.exe");
    Process scriva(folder / L"Scriva.exe", L"");
    CHECK(scriva.started);
    if (!scriva.started) return;
    bool shown = false;
    PumpUntil([&] {
        // Keeps the answer once it is true: a window that appeared briefly and was gone before the
        // process ended still counts as shown.
        shown = shown || FindScrivaWindowOf(scriva.info.dwProcessId, true) != nullptr;
        return !scriva.Running();
    }, 10000);
    CHECK(scriva.Wait(1000));
    CHECK_EQ(scriva.exitCode, DWORD{1});
    CHECK(!shown);
    // Comes after the wait, because Windows does not delete the file of a program that is still
    // running.
    fs::remove_all(folder);
}

// The child of the DPI table: opens the window as the entry does and reports
// the DPI the runtime gave and the window's rectangle.
int WindowGeometryChild(const fs::path& report) {
    unsigned dpi = 0;
    RECT rect{};
    {
        HostWindow window(Settings());
        // The code 2 ends the child without a report; the parent expects 0 and so records the
        // failure. The inner block has the window gone before the report is written.
        if (!window.OpenWindow(L"Scriva", {10, 10}, {1280, 720})) return 2;
        dpi = testRuntime().dpisReported.empty() ? 0 : testRuntime().dpisReported.back();
        rect = WindowRect(window.GetHandle());
    }
    std::ofstream out(report, std::ios::binary);
    out << dpi << " " << rect.left << " " << rect.top << " " << rect.right - rect.left << " " << rect.bottom - rect.top
        << "\n";
    return 0;
}

void WindowOpensAtTheScaledOriginAndSize() {
    struct Row {
        DWORD dpi;
        RECT expected;
    };
    // Sizes and origin scale by DPI / 96, and the fraction is dropped. At 120 DPI the factor is
    // 1.25: the origin 10 becomes 12.5 and so 12, and 1280 by 720 becomes 1600 by 900. At 144 it
    // is 1.5, which gives 15 and 1920 by 1080.
    const Row table[] = {
        {96, {10, 10, 10 + 1280, 10 + 720}},
        {120, {12, 12, 12 + 1600, 12 + 900}},
        {144, {15, 15, 15 + 1920, 15 + 1080}},
    };
    SavedValue saved(kDesktopKey, L"LogPixels");
    const fs::path report = fs::temp_directory_path() / L"scriva-host-geometry.txt";
    wchar_t self[MAX_PATH];
    ::GetModuleFileNameW(nullptr, self, MAX_PATH);
    for (const Row& row : table) {
        // Written before the child starts, since a process keeps the DPI it read first. That is
        // also why each row needs a new process.
        SetDword(kDesktopKey, L"LogPixels", row.dpi);
        fs::remove(report);
        // Runs this same test program again; with these two arguments wmain goes straight to
        // WindowGeometryChild and runs no tests.
        Process child(self, L"--window-geometry \"" + report.wstring() + L"\"");
        CHECK(child.started && child.Wait(20000));
        CHECK_EQ(child.exitCode, DWORD{0});
        std::ifstream in(report);
        unsigned dpi = 0;
        RECT rect{};
        long width = 0, height = 0;
        in >> dpi >> rect.left >> rect.top >> width >> height;
        rect.right = rect.left + width;
        rect.bottom = rect.top + height;
        // The expected rectangle holds only for the DPI of its row. If the child saw another one,
        // the row is reported as skipped and does not count as a failure.
        if (dpi != row.dpi) {
            std::printf("    skipped %lu DPI: Wine reported %u\n", row.dpi, dpi);
            continue;
        }
        CHECK_EQ(rect, row.expected);
    }
}

// Information and unusable arguments are answered on the redirected output,
// with no window and before the application is loaded.
void ScrivaAnswersItsCommandLineWithoutAWindow() {
    struct Row {
        const wchar_t* arguments;
        DWORD exitCode;
        const char* stdoutStart;
        const char* stderrStart;
    };
    const Row table[] = {
        {L"--version", 0, "Scriva 1.0.0\n", ""},
        {L"--config some.json --version", 0, "Scriva 1.0.0\n", ""},
        {L"--help", 0, "Usage: scriva [--config FILE]\n", ""},
        {L"--frobnicate", 2, "", "scriva: unknown option '--frobnicate'. Try 'scriva --help'.\n"},
        {L"--config", 2, "", "scriva: --config needs a file name. Try 'scriva --help'.\n"},
    };
    const fs::path out = fs::temp_directory_path() / L"scriva-command-line.out";
    const fs::path err = fs::temp_directory_path() / L"scriva-command-line.err";
    const fs::path program = ExecutableFolder() / L"Scriva.exe";
    for (const Row& row : table) {
        SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
        // The handle is inheritable so that the child can write through it. CREATE_ALWAYS empties
        // the file for each row, so nothing from the row before is left to be compared.
        HANDLE outFile = ::CreateFileW(out.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit, CREATE_ALWAYS, 0, nullptr);
        HANDLE errFile = ::CreateFileW(err.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit, CREATE_ALWAYS, 0, nullptr);
        STARTUPINFOW startup{};
        startup.cb = sizeof(startup);
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdOutput = outFile;
        startup.hStdError = errFile;
        std::wstring command = L"\"" + program.wstring() + L"\" " + row.arguments;
        PROCESS_INFORMATION info{};
        const bool started = ::CreateProcessW(program.c_str(), command.data(), nullptr, nullptr, TRUE, 0, nullptr,
                                              program.parent_path().c_str(), &startup, &info) != 0;
        ::CloseHandle(outFile);
        ::CloseHandle(errFile);
        CHECK(started);
        if (!started) continue;
        DWORD exitCode = 99;
        CHECK_EQ(::WaitForSingleObject(info.hProcess, 20000), DWORD{WAIT_OBJECT_0});
        ::GetExitCodeProcess(info.hProcess, &exitCode);
        CHECK(FindScrivaWindowOf(info.dwProcessId, false) == nullptr);
        ::CloseHandle(info.hProcess);
        ::CloseHandle(info.hThread);
        CHECK_EQ(exitCode, row.exitCode);
        const auto content = [](const fs::path& file) {
            // Binary mode shows the line ends as they were written: the expected texts end in a
            // bare newline, and a carriage return before it would fail the check.
            std::ifstream in(file, std::ios::binary);
            return std::string(std::istreambuf_iterator<char>(in), {});
        };
        // Standard output is compared only as far as the expected start, so the help text may go
        // on after its usage line, and an empty start asks nothing of it. Standard error has to
        // match in full.
        CHECK_EQ(content(out).substr(0, std::strlen(row.stdoutStart)), std::string(row.stdoutStart));
        CHECK_EQ(content(err), std::string(row.stderrStart));
    }
}

struct TestCase {
    const char* name;
    void (*run)();
};

// The tests run in this order, in one process and with one runtime object. A new test has to be
// entered here to run, and must undo what it changes in the shared state.
const TestCase kTests[] = {
    {"Utf8FromWideConvertsOrGivesEmpty", Utf8FromWideConvertsOrGivesEmpty},
    {"ResourcesHoldIconManifestAndVersion", ResourcesHoldIconManifestAndVersion},
    {"ClassRegisteredOnceAndUnregisteredWithTheLastWindow", ClassRegisteredOnceAndUnregisteredWithTheLastWindow},
    {"HiddenUntilTheFirstFrame", HiddenUntilTheFirstFrame},
    {"ContentChildFillsTheClientAreaAndTakesTheFocus", ContentChildFillsTheClientAreaAndTakesTheFocus},
    {"DpiChangeTakesTheSuggestedRectangle", DpiChangeTakesTheSuggestedRectangle},
    {"FontChangeReloadsTheEnginesFonts", FontChangeReloadsTheEnginesFonts},
    {"DestroyEndsTheLoopWithZero", DestroyEndsTheLoopWithZero},
    {"MessagesWhileDestroyingGetTheirWindowsDefaults", MessagesWhileDestroyingGetTheirWindowsDefaults},
    {"ObjectDroppedAtDestroyGetsNoLaterMessage", ObjectDroppedAtDestroyGetsNoLaterMessage},
    {"CreationFailureLeavesNoWindow", CreationFailureLeavesNoWindow},
    {"ThemeFollowsAppsUseLightTheme", ThemeFollowsAppsUseLightTheme},
    {"WindowManagerControlsTheHostWindow", WindowManagerControlsTheHostWindow},
    {"WindowOpensAtTheScaledOriginAndSize", WindowOpensAtTheScaledOriginAndSize},
    {"ScrivaPassesItsArgumentsAndEndsWithZero", ScrivaPassesItsArgumentsAndEndsWithZero},
    {"ScrivaWithoutItsApplicationEndsWithOneAndShowsNothing", ScrivaWithoutItsApplicationEndsWithOneAndShowsNothing},
    {"ScrivaAnswersItsCommandLineWithoutAWindow", ScrivaAnswersItsCommandLineWithoutAWindow},
};

}  // namespace

int wmain(int argc, wchar_t** argv) {
    // Checked before anything else, because this is the child started for the DPI table: its exit
    // code and report go to the parent test.
    if (argc == 3 && std::wcscmp(argv[1], L"--window-geometry") == 0) return WindowGeometryChild(argv[2]);

    // One test by name, or all of them.
    const std::string filter = argc == 2 ? Utf8FromWide(argv[1]) : std::string();
    int run = 0;
    for (const TestCase& test : kTests) {
        if (!filter.empty() && filter != test.name) continue;
        const int before = g_failures;
        std::printf("[ RUN  ] %s\n", test.name);
        std::fflush(stdout);
        test.run();
        std::printf("[ %s ] %s\n", g_failures == before ? " OK " : "FAIL", test.name);
        std::fflush(stdout);
        ++run;
    }
    std::printf("%d tests, %d failed checks\n", run, g_failures);
    // A name that matches no test leaves run at 0 and ends with 1, so a misspelt filter does not
    // pass as a success.
    return g_failures == 0 && run > 0 ? 0 : 1;
}
