#pragma once

// A small UI runtime for the Win32 host under Wine, standing in for Qt. Its
// view is a plain child window; a "frame" is produced by a posted message
// after each redraw request. The knobs and records below let the tests see
// what the host asks of its runtime.
#include "ui_runtime.h"

#include <windows.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace scriva::test {

class TestEngine;

// Handed to the application library's entry point ("scriva_app_main").
struct TestAppContext {
    std::vector<std::string> arguments;
    std::vector<std::string> registrars;  // in the order the host asked for them
};

struct TestRuntimeState {
    // Knobs.
    bool holdFrames = false;   // frames wait for releaseFrames()
    bool failEngine = false;   // creation gives no engine
    bool failView = false;     // creation gives no view

    // Records.
    std::vector<unsigned> dpisReported;
    std::vector<std::pair<int, int>> viewSizes;
    int resyncCalls = 0;
    int fontReloads = 0;
    int framesProduced = 0;
    TestEngine* engine = nullptr;  // the newest live engine

    void releaseFrames();
};

TestRuntimeState& testRuntime();

}  // namespace scriva::test

namespace scriva::runtime {

// The test runtime's registrar: the view, a hook into the top-level window's
// messages, and named services the tests can reach.
class PluginRegistrar {
public:
    using MessageHandler = std::function<std::optional<LRESULT>(HWND, UINT, WPARAM, LPARAM)>;

    PluginRegistrar(std::string name, test::TestEngine& engine) : m_name(std::move(name)), m_engine(engine) {}
    const std::string& name() const { return m_name; }
    HWND view() const;
    void addTopLevelMessageHandler(MessageHandler handler);
    void publish(const std::string& key, std::shared_ptr<void> service);

private:
    std::string m_name;
    test::TestEngine& m_engine;
};

}  // namespace scriva::runtime

namespace scriva::test {

class TestEngine final : public runtime::Engine {
public:
    explicit TestEngine(HWND view) : m_view(view) {}
    ~TestEngine() override;

    void reloadSystemFonts() override { ++testRuntime().fontReloads; }
    void setNextFrameCallback(std::function<void()> callback) override;
    runtime::PluginRegistrar* pluginRegistrar(const std::string& name) override;

    HWND view() const { return m_view; }
    std::optional<LRESULT> handleTopLevelMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
    void addHandler(runtime::PluginRegistrar::MessageHandler handler) { m_handlers.push_back(std::move(handler)); }
    void publish(const std::string& key, std::shared_ptr<void> service) { m_services[key] = std::move(service); }
    template <typename T>
    T* service(const std::string& key) const {
        const auto found = m_services.find(key);
        return found == m_services.end() ? nullptr : static_cast<T*>(found->second.get());
    }

    void requestFrame();
    void produceFrame();
    TestAppContext& appContext() { return m_appContext; }

private:
    HWND m_view;
    std::vector<std::function<void()>> m_nextFrameCallbacks;
    std::map<std::string, std::unique_ptr<runtime::PluginRegistrar>> m_registrars;
    std::vector<runtime::PluginRegistrar::MessageHandler> m_handlers;
    std::map<std::string, std::shared_ptr<void>> m_services;
    TestAppContext m_appContext;
    bool m_framePending = false;
};

}  // namespace scriva::test
