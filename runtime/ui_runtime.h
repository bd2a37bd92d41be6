#pragma once

// The UI runtime as a host program sees it. Free of Qt and of <windows.h>, so
// that the Win32 host builds with MinGW against a small test runtime as well as
// against the Qt runtime (runtime/qt).

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// The Qt runtime is a DLL on Windows and exports its entry point; a function
// needs no import attribute on the calling side, so the same declaration also
// serves the Wine tests' static test runtime.
#if defined(_WIN32) && defined(SCRIVA_RUNTIME_BUILD)
#  define SCRIVA_UI_RUNTIME_ENTRY __declspec(dllexport)
#else
#  define SCRIVA_UI_RUNTIME_ENTRY
#endif

namespace scriva::runtime {

// HWND on Windows, the X11 window id on Linux.
using NativeWindow = std::uintptr_t;
// HMONITOR on Windows.
using NativeMonitor = std::uintptr_t;

// Where the runtime finds the application. Relative paths are resolved against
// the folder that holds the executable, whatever the working directory is.
struct ProjectSettings {
    std::string assetsPath;          // the application's asset folder
    std::string icuDataPath;         // Unicode data file
    std::string appLibraryPath;      // the compiled application
    std::vector<std::string> entrypointArguments;  // UTF-8, handed to the application
    std::string entrypoint;          // empty: the application's default entry point
};

// One message to the top-level window (the Windows message parameters).
struct TopLevelMessage {
    NativeWindow window = 0;
    unsigned message = 0;
    std::uintptr_t wparam = 0;
    std::intptr_t lparam = 0;
};

// A native plug-in's way into the engine. Each runtime defines it; the host
// only passes the handle on to the plug-in's registration entry point.
class PluginRegistrar;

class Engine {
public:
    virtual ~Engine() = default;
    // Picks up fonts installed or removed while the program runs.
    virtual void reloadSystemFonts() = 0;
    // Runs callback once, after the next frame has been produced.
    virtual void setNextFrameCallback(std::function<void()> callback) = 0;
    // The registrar under a plug-in's own name; the engine keeps it.
    virtual PluginRegistrar* pluginRegistrar(const std::string& name) = 0;
};

class View {
public:
    virtual ~View() = default;
    // A window that can be made a child of the host window.
    virtual NativeWindow nativeWindow() = 0;
};

// Owns the engine and the view; destroying it shuts both down.
class ViewController {
public:
    virtual ~ViewController() = default;
    // Either is null when creation failed.
    virtual Engine* engine() = 0;
    virtual View* view() = 0;
    // Plug-ins see every top-level message first; a result means "handled".
    virtual std::optional<std::intptr_t> handleTopLevelMessage(const TopLevelMessage& message) = 0;
    // Makes the view produce a new frame.
    virtual void forceRedraw() = 0;
};

class UiRuntime {
public:
    virtual ~UiRuntime() = default;
    // The monitor's effective DPI; 96 means 100 %.
    virtual unsigned monitorDpi(NativeMonitor monitor) = 0;
    // The runtime's own output follows newly attached standard streams.
    virtual void resyncOutputStreams() = 0;
    // An engine started from the settings and a view of width x height physical pixels.
    virtual std::unique_ptr<ViewController> createViewController(int width, int height,
                                                                 const ProjectSettings& settings) = 0;
};

// The runtime linked into this program.
SCRIVA_UI_RUNTIME_ENTRY UiRuntime& uiRuntime();

}  // namespace scriva::runtime
