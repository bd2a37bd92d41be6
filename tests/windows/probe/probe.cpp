// The Windows end-to-end test's helper inside Wine.
//   scriva_probe.exe window TITLE FILE
//       writes "left top right bottom workLeft workTop workRight workBottom" of
//       the top-level window titled TITLE and of its monitor's work area to
//       FILE; exit code 1 when there is no such window.
//   scriva_probe.exe target FILE [TITLE]
//       a window (titled TITLE, "Scriva target" by default) with a multi-line
//       edit control that has the keyboard focus; after every change its whole
//       text is written to FILE as UTF-8, and the number of changes so far to
//       FILE.changes (a paste is one change, typing one per key).
//   scriva_probe.exe front TITLE
//       brings the top-level window titled TITLE to the foreground; exit code
//       0 once it is the foreground window, 1 when it does not get there.
//   scriva_probe.exe minimised TITLE
//       exit code 0 when the top-level window titled TITLE is minimised.
//   scriva_probe.exe copy FILE
//       puts FILE's UTF-8 text on the clipboard (CF_UNICODETEXT).
//   scriva_probe.exe clipboard FILE
//       writes the clipboard's CF_UNICODETEXT to FILE as UTF-8; exit code 1
//       when the clipboard holds no text.
#include <windows.h>
#include <shellapi.h>

#include <cstdio>
#include <cstring>
#include <cwchar>
#include <string>

namespace {

std::wstring g_file;
HWND g_edit = nullptr;
int g_changes = 0;

// Generous: Wine on a busy machine can be slow to hand over the foreground or
// to let go of the clipboard.
constexpr ULONGLONG kLimitMs = 20000;

bool writeFile(const std::wstring& path, const std::string& bytes) {
    // Written beside and moved over, so that a reader never sees half a text.
    const std::wstring partial = path + L".part";
    HANDLE file = ::CreateFileW(partial.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    DWORD written = 0;
    const bool ok = ::WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
                    written == bytes.size();
    ::CloseHandle(file);
    return ok && ::MoveFileExW(partial.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING);
}

bool readFile(const std::wstring& path, std::string& bytes) {
    HANDLE file = ::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    const DWORD size = ::GetFileSize(file, nullptr);
    bytes.assign(size == INVALID_FILE_SIZE ? 0 : size, '\0');
    DWORD read = 0;
    const bool ok = size != INVALID_FILE_SIZE && ::ReadFile(file, bytes.data(), size, &read, nullptr) && read == size;
    ::CloseHandle(file);
    return ok;
}

std::string utf8(const std::wstring& text) {
    if (text.empty()) return {};
    const int size = ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
    std::string bytes(static_cast<size_t>(size), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), bytes.data(), size, nullptr, nullptr);
    return bytes;
}

std::wstring utf16(const std::string& bytes) {
    if (bytes.empty()) return {};
    const int size = ::MultiByteToWideChar(CP_UTF8, 0, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
    std::wstring text(static_cast<size_t>(size), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, bytes.data(), static_cast<int>(bytes.size()), text.data(), size);
    return text;
}

// Another program may hold the clipboard open for a moment.
bool openClipboard() {
    const ULONGLONG end = ::GetTickCount64() + kLimitMs;
    while (!::OpenClipboard(nullptr)) {
        if (::GetTickCount64() >= end) return false;
        ::Sleep(10);
    }
    return true;
}

LRESULT CALLBACK targetProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
    case WM_CREATE:
        g_edit = ::CreateWindowExW(WS_EX_CLIENTEDGE, L"EDIT", L"",
                                   WS_CHILD | WS_VISIBLE | ES_MULTILINE | ES_AUTOVSCROLL | WS_VSCROLL, 0, 0, 0, 0,
                                   window, nullptr, nullptr, nullptr);
        return g_edit ? 0 : -1;
    case WM_SIZE:
        ::MoveWindow(g_edit, 0, 0, LOWORD(lparam), HIWORD(lparam), TRUE);
        return 0;
    case WM_SETFOCUS:
    case WM_ACTIVATE:
        ::SetFocus(g_edit);
        break;
    case WM_COMMAND:
        if (reinterpret_cast<HWND>(lparam) == g_edit && HIWORD(wparam) == EN_CHANGE) {
            std::wstring text(static_cast<size_t>(::GetWindowTextLengthW(g_edit)) + 1, L'\0');
            text.resize(static_cast<size_t>(::GetWindowTextW(g_edit, text.data(), static_cast<int>(text.size()))));
            writeFile(g_file, utf8(text));
            writeFile(g_file + L".changes", std::to_string(++g_changes));
        }
        return 0;
    case WM_DESTROY:
        ::PostQuitMessage(0);
        return 0;
    }
    return ::DefWindowProcW(window, message, wparam, lparam);
}

int runTarget(const wchar_t* title) {
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = targetProc;
    windowClass.hInstance = ::GetModuleHandleW(nullptr);
    windowClass.lpszClassName = L"ScrivaProbeTarget";
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    if (!::RegisterClassW(&windowClass)) return 1;
    HWND window = ::CreateWindowExW(0, windowClass.lpszClassName, title, WS_OVERLAPPEDWINDOW | WS_VISIBLE,
                                    0, 0, 400, 200, nullptr, nullptr, windowClass.hInstance, nullptr);
    if (!window) return 1;
    ::SetForegroundWindow(window);
    ::SetFocus(g_edit);
    writeFile(g_file, "");
    MSG message;
    while (::GetMessageW(&message, nullptr, 0, 0) > 0) {
        ::TranslateMessage(&message);
        ::DispatchMessageW(&message);
    }
    return 0;
}

int reportWindow(const wchar_t* title) {
    HWND window = ::FindWindowW(nullptr, title);
    if (!window) return 1;
    RECT frame{};
    ::GetWindowRect(window, &frame);
    MONITORINFO monitor{};
    monitor.cbSize = sizeof(monitor);
    ::GetMonitorInfoW(::MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST), &monitor);
    const RECT& work = monitor.rcWork;
    char line[128];
    std::snprintf(line, sizeof(line), "%ld %ld %ld %ld %ld %ld %ld %ld\n", frame.left, frame.top, frame.right,
                  frame.bottom, work.left, work.top, work.right, work.bottom);
    return writeFile(g_file, line) ? 0 : 1;
}

// Wine lets any process bring a window forward (Windows would refuse one that
// is not in the foreground itself); the activation goes to the window's thread.
int bringToFront(const wchar_t* title) {
    HWND window = ::FindWindowW(nullptr, title);
    if (!window) return 1;
    const ULONGLONG end = ::GetTickCount64() + kLimitMs;
    ::SetForegroundWindow(window);
    while (::GetForegroundWindow() != window) {
        if (::GetTickCount64() >= end) return 1;
        ::Sleep(10);
    }
    return 0;
}

int copyToClipboard(const std::wstring& path) {
    std::string bytes;
    if (!readFile(path, bytes)) return 1;
    const std::wstring text = utf16(bytes);
    const SIZE_T size = (text.size() + 1) * sizeof(wchar_t);
    HGLOBAL memory = ::GlobalAlloc(GMEM_MOVEABLE, size);
    if (!memory) return 1;
    void* target = ::GlobalLock(memory);
    if (!target) {
        ::GlobalFree(memory);
        return 1;
    }
    std::memcpy(target, text.c_str(), size);
    ::GlobalUnlock(memory);
    if (!openClipboard()) {
        ::GlobalFree(memory);
        return 1;
    }
    ::EmptyClipboard();
    const bool taken = ::SetClipboardData(CF_UNICODETEXT, memory) != nullptr;
    if (!taken) ::GlobalFree(memory);
    ::CloseClipboard();
    return taken ? 0 : 1;
}

int writeClipboard(const std::wstring& path) {
    if (!openClipboard()) return 1;
    std::wstring text;
    bool found = false;
    if (HANDLE data = ::GetClipboardData(CF_UNICODETEXT)) {
        if (const auto* units = static_cast<const wchar_t*>(::GlobalLock(data))) {
            text.assign(units, ::wcsnlen(units, ::GlobalSize(data) / sizeof(wchar_t)));
            found = true;
            ::GlobalUnlock(data);
        }
    }
    ::CloseClipboard();
    return found && writeFile(path, utf8(text)) ? 0 : 1;
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    int count = 0;
    wchar_t** arguments = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    if (!arguments) return 2;
    const std::wstring command = count > 1 ? arguments[1] : L"";
    if (command == L"window" && count == 4) {
        g_file = arguments[3];
        return reportWindow(arguments[2]);
    }
    if (command == L"target" && (count == 3 || count == 4)) {
        g_file = arguments[2];
        return runTarget(count == 4 ? arguments[3] : L"Scriva target");
    }
    if (command == L"front" && count == 3) return bringToFront(arguments[2]);
    if (command == L"minimised" && count == 3) {
        HWND window = ::FindWindowW(nullptr, arguments[2]);
        return window && ::IsIconic(window) ? 0 : 1;
    }
    if (command == L"copy" && count == 3) return copyToClipboard(arguments[2]);
    if (command == L"clipboard" && count == 3) return writeClipboard(arguments[2]);
    return 2;
}
