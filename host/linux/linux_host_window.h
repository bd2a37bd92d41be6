#pragma once

#include "ui_runtime.h"

#include <QPoint>
#include <QSize>
#include <QString>

#include <functional>
#include <memory>

// The Linux host's main window: the runtime's view itself, made top-level.
// It follows the Win32 host step by step: hidden until the application has
// produced its first frame, plug-ins registered in their fixed order, and the
// program ends when the window is closed for good.
class LinuxHostWindow {
public:
    explicit LinuxHostWindow(scriva::runtime::ProjectSettings settings);
    ~LinuxHostWindow();

    // Creates the view controller with a view of the given logical size at the
    // given origin; false when the runtime cannot create it.
    bool Open(const QString& title, QPoint origin, QSize size);

    // Called once with the time the first frame reached the screen.
    void OnFirstVisibleFrame(std::function<void()> callback) { m_firstVisibleFrame = std::move(callback); }

private:
    scriva::runtime::ProjectSettings m_settings;
    std::unique_ptr<scriva::runtime::ViewController> m_viewController;
    std::function<void()> m_firstVisibleFrame;
};
