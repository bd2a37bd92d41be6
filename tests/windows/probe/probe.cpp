// The Windows end-to-end test's helper inside Wine.
//   scriva_probe.exe window TITLE FILE
//       writes "left top right bottom workLeft workTop workRight workBottom" of
//       the top-level window titled TITLE and of its monitor's work area to
//       FILE; exit code 1 when there is no such window.
//   scriva_probe.exe target FILE
//       a window with a multi-line edit control that has the keyboard focus;
//       after every change its whole text is written to FILE as UTF-8.
#include <windows.h>
#include <shellapi.h>

#include <cstdio>
#include <string>

namespace {

std::wstring g_file;
HWND g_edit = nullptr;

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

std::string utf8(const std::wstring& text) {
    if (text.empty()) return {};
    const int size = ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
    std::string bytes(static_cast<size_t>(size), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), bytes.data(), size, nullptr, nullptr);
    return bytes;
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
        }
        return 0;
    case WM_DESTROY:
        ::PostQuitMessage(0);
        return 0;
    }
    return ::DefWindowProcW(window, message, wparam, lparam);
}

int runTarget() {
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = targetProc;
    windowClass.hInstance = ::GetModuleHandleW(nullptr);
    windowClass.lpszClassName = L"ScrivaProbeTarget";
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    if (!::RegisterClassW(&windowClass)) return 1;
    HWND window = ::CreateWindowExW(0, windowClass.lpszClassName, L"Scriva target", WS_OVERLAPPEDWINDOW | WS_VISIBLE,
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
    if (command == L"target" && count == 3) {
        g_file = arguments[2];
        return runTarget();
    }
    return 2;
}
