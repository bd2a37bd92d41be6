#include "host_window.h"

#include "native_plugins.h"

#include <cstdio>

HostWindow::HostWindow(const scriva::runtime::ProjectSettings& project) : m_project(project) {}

HostWindow::~HostWindow() { m_viewController.reset(); }

bool HostWindow::AfterCreate() {
    if (!Win32Window::AfterCreate()) return false;

    const RECT frame = ClientArea();
    m_viewController = scriva::runtime::uiRuntime().createViewController(frame.right - frame.left,
                                                                         frame.bottom - frame.top, m_project);
    if (!m_viewController || !m_viewController->engine() || !m_viewController->view()) return false;

    RegisterNativePlugins(*m_viewController->engine());
    SetContentChild(reinterpret_cast<HWND>(m_viewController->view()->nativeWindow()));

    // Visible only once the application has something to show.
    m_viewController->engine()->setNextFrameCallback([this] {
        ShowWindowNormal();
        // For the start-up benchmark.
        wchar_t trace[2] = {};
        if (::GetEnvironmentVariableW(L"SCRIVA_STARTUP_TRACE", trace, 2) == 1 && trace[0] == L'1') {
            std::fprintf(stderr, "scriva-trace: first-visible-frame\n");
            std::fflush(stderr);
        }
    });
    // A frame must follow now that the callback is in place.
    m_viewController->forceRedraw();
    return true;
}

void HostWindow::BeforeDestroy() {
    m_viewController.reset();
    Win32Window::BeforeDestroy();
}

LRESULT HostWindow::HandleMessage(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) noexcept {
    // The plug-ins (the window manager's close interception, size limits) see
    // every top-level message first.
    if (m_viewController) {
        const scriva::runtime::TopLevelMessage top_level{reinterpret_cast<scriva::runtime::NativeWindow>(hwnd),
                                                         message, static_cast<std::uintptr_t>(wparam),
                                                         static_cast<std::intptr_t>(lparam)};
        if (const auto result = m_viewController->handleTopLevelMessage(top_level)) {
            return static_cast<LRESULT>(*result);
        }
    }

    switch (message) {
    case WM_FONTCHANGE:
        if (m_viewController && m_viewController->engine()) m_viewController->engine()->reloadSystemFonts();
        break;
    }
    return Win32Window::HandleMessage(hwnd, message, wparam, lparam);
}
