// The process entry of Scriva.exe: console, COM, the main window with the UI
// runtime inside, and the message loop. Exit code 0 after the window was
// destroyed, 1 when it cannot be created; --version and --help print to the
// console it was started from and exit 0 before anything starts, unusable
// arguments exit 2.
#include "command_line.h"
#include "host_window.h"
#include "utils.h"

#include <objbase.h>
#include <windows.h>

#include <memory>

int APIENTRY wWinMain(_In_ HINSTANCE, _In_opt_ HINSTANCE, _In_ wchar_t*, _In_ int) {
    // Output goes to the console of a parent that has one; under a debugger
    // without one, to a new console.
    if (!::AttachConsole(ATTACH_PARENT_PROCESS) && ::IsDebuggerPresent()) OpenDebugConsole();

    if (const auto answer = scriva::host::informationAsked(CommandLineArguments())) {
        WriteToConsole(answer->text, answer->exitCode != 0);
        return answer->exitCode;
    }

    // Single-threaded apartment, for the COM the plug-ins use.
    ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);

    scriva::runtime::ProjectSettings project;
    project.assetsPath = "data\\assets";
    project.icuDataPath = "data\\icudtl.dat";
    project.appLibraryPath = "data\\app.so";
    project.entrypointArguments = CommandLineArguments();

    auto window = std::make_unique<HostWindow>(project);
    if (!window->OpenWindow(L"Scriva", {10, 10}, {1280, 720})) {
        window.reset();
        return EXIT_FAILURE;
    }
    window->SetQuitWhenClosed(true);

    // The loop also ends once the window is gone: the UI toolkit's own event
    // processing may take the WM_QUIT that closing the window posts.
    ::MSG msg;
    while (window->GetHandle() && ::GetMessageW(&msg, nullptr, 0, 0)) {
        ::TranslateMessage(&msg);
        ::DispatchMessageW(&msg);
    }

    ::CoUninitialize();
    window.reset();
    return EXIT_SUCCESS;
}
