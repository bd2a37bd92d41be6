#include "host_window.h"

#include "native_plugins.h"

HostWindow::HostWindow(const scriva::runtime::ProjectSettings& project) : project_(project) {}

HostWindow::~HostWindow() { view_controller_.reset(); }

bool HostWindow::AfterCreate() {
    if (!Win32Window::AfterCreate()) return false;

    const RECT frame = ClientArea();
    view_controller_ = scriva::runtime::uiRuntime().createViewController(frame.right - frame.left,
                                                                         frame.bottom - frame.top, project_);
    if (!view_controller_ || !view_controller_->engine() || !view_controller_->view()) return false;

    RegisterNativePlugins(*view_controller_->engine());
    SetContentChild(reinterpret_cast<HWND>(view_controller_->view()->nativeWindow()));

    // Visible only once the application has something to show.
    view_controller_->engine()->setNextFrameCallback([this] { ShowWindowNormal(); });
    // A frame must follow now that the callback is in place.
    view_controller_->forceRedraw();
    return true;
}

void HostWindow::BeforeDestroy() {
    view_controller_.reset();
    Win32Window::BeforeDestroy();
}

LRESULT HostWindow::HandleMessage(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) noexcept {
    // The plug-ins (the window manager's close interception, size limits) see
    // every top-level message first.
    if (view_controller_) {
        const scriva::runtime::TopLevelMessage top_level{reinterpret_cast<scriva::runtime::NativeWindow>(hwnd),
                                                         message, static_cast<std::uintptr_t>(wparam),
                                                         static_cast<std::intptr_t>(lparam)};
        if (const auto result = view_controller_->handleTopLevelMessage(top_level)) {
            return static_cast<LRESULT>(*result);
        }
    }

    switch (message) {
    case WM_FONTCHANGE:
        if (view_controller_ && view_controller_->engine()) view_controller_->engine()->reloadSystemFonts();
        break;
    }
    return Win32Window::HandleMessage(hwnd, message, wparam, lparam);
}
