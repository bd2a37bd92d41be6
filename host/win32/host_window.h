#pragma once

#include "ui_runtime.h"
#include "win32_window.h"

#include <memory>

// The program's top-level window: hosts the UI runtime's view as its content
// child and shows itself once the application has produced its first frame.
class HostWindow : public Win32Window {
public:
    explicit HostWindow(const scriva::runtime::ProjectSettings& project);
    ~HostWindow() override;

protected:
    LRESULT HandleMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam) noexcept override;
    bool AfterCreate() override;
    void BeforeDestroy() override;

private:
    scriva::runtime::ProjectSettings m_project;
    std::unique_ptr<scriva::runtime::ViewController> m_viewController;
};
