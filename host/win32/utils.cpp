#include "utils.h"

#include "ui_runtime.h"

#include <windows.h>

#include <shellapi.h>

#include <cstdio>
#include <cwchar>
#include <io.h>
#include <iostream>

void OpenDebugConsole() {
    if (!::AllocConsole()) return;
    if (!std::freopen("CONOUT$", "w", stdout)) _dup2(_fileno(stdout), 1);
    if (!std::freopen("CONOUT$", "w", stderr)) _dup2(_fileno(stdout), 2);
    std::ios::sync_with_stdio();
    scriva::runtime::uiRuntime().resyncOutputStreams();
}

void WriteToConsole(const std::string& utf8, bool error) {
    HANDLE out = ::GetStdHandle(error ? STD_ERROR_HANDLE : STD_OUTPUT_HANDLE);
    bool opened = false;
    if (out == nullptr || out == INVALID_HANDLE_VALUE) {
        out = ::CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                            OPEN_EXISTING, 0, nullptr);
        if (out == INVALID_HANDLE_VALUE) return;
        opened = true;
    }
    DWORD mode = 0, written = 0;
    if (::GetConsoleMode(out, &mode)) {
        // A console shows UTF-16; a file or pipe gets the UTF-8 as it is.
        const int length = static_cast<int>(utf8.size());
        std::wstring wide(static_cast<size_t>(::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), length, nullptr, 0)),
                          L'\0');
        ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), length, wide.data(), static_cast<int>(wide.size()));
        ::WriteConsoleW(out, wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr);
    } else {
        ::WriteFile(out, utf8.data(), static_cast<DWORD>(utf8.size()), &written, nullptr);
    }
    if (opened) ::CloseHandle(out);
}

std::vector<std::string> CommandLineArguments() {
    int argc = 0;
    wchar_t** argv = ::CommandLineToArgvW(::GetCommandLineW(), &argc);
    if (argv == nullptr) return {};

    std::vector<std::string> command_line_arguments;
    for (int i = 1; i < argc; ++i) command_line_arguments.push_back(Utf8FromWide(argv[i]));
    ::LocalFree(argv);
    return command_line_arguments;
}

std::string Utf8FromWide(const wchar_t* utf16_string) {
    if (utf16_string == nullptr) return std::string();
    const int input_length = static_cast<int>(::wcsnlen(utf16_string, 0x7fff));
    const int target_length = ::WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, utf16_string, input_length,
                                                    nullptr, 0, nullptr, nullptr);
    std::string utf8_string;
    if (target_length == 0) return utf8_string;
    utf8_string.resize(static_cast<size_t>(target_length));
    const int converted_length = ::WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, utf16_string, input_length,
                                                       utf8_string.data(), target_length, nullptr, nullptr);
    if (converted_length == 0) return std::string();
    return utf8_string;
}
