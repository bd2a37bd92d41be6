#include "test_runtime.h"

#include <filesystem>

namespace scriva::test {

namespace {

constexpr wchar_t kViewClass[] = L"SCRIVA_TEST_VIEW";
constexpr UINT kProduceFrame = WM_APP + 1;
constexpr UINT kStartApplication = WM_APP + 2;

using AppEntry = void (*)(TestAppContext*);

struct ViewState {
    TestEngine* engine = nullptr;
    AppEntry entry = nullptr;
};

LRESULT CALLBACK ViewProcedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    auto* state = reinterpret_cast<ViewState*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
    switch (message) {
    case kProduceFrame:
        if (state && state->engine) state->engine->produceFrame();
        return 0;
    case kStartApplication:
        if (state && state->engine && state->entry) state->entry(&state->engine->appContext());
        return 0;
    case WM_PAINT: {
        PAINTSTRUCT paint;
        HDC dc = ::BeginPaint(window, &paint);
        ::FillRect(dc, &paint.rcPaint, static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH)));
        ::EndPaint(window, &paint);
        return 0;
    }
    case WM_NCDESTROY:
        delete state;
        ::SetWindowLongPtrW(window, GWLP_USERDATA, 0);
        break;
    }
    return ::DefWindowProcW(window, message, wparam, lparam);
}

// Views are made as children of a hidden holder until the host adopts them.
HWND Holder() {
    static HWND holder = [] {
        WNDCLASSW view_class{};
        view_class.lpfnWndProc = ViewProcedure;
        view_class.hInstance = ::GetModuleHandleW(nullptr);
        view_class.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
        view_class.lpszClassName = kViewClass;
        ::RegisterClassW(&view_class);
        return ::CreateWindowExW(0, L"STATIC", L"view holder", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr,
                                 ::GetModuleHandleW(nullptr), nullptr);
    }();
    return holder;
}

std::wstring Widen(const std::string& utf8) {
    const int length = ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring wide(static_cast<size_t>(length), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(), length);
    return wide;
}

std::filesystem::path ExecutableFolder() {
    wchar_t path[MAX_PATH];
    ::GetModuleFileNameW(nullptr, path, MAX_PATH);
    return std::filesystem::path(path).parent_path();
}

class TestView final : public runtime::View {
public:
    explicit TestView(HWND window) : m_window(window) {}
    runtime::NativeWindow nativeWindow() override { return reinterpret_cast<runtime::NativeWindow>(m_window); }

private:
    HWND m_window;
};

class TestViewController final : public runtime::ViewController {
public:
    TestViewController() = default;
    TestViewController(HWND view, bool with_view, AppEntry entry)
        : m_viewWindow(view), m_engine(std::make_unique<TestEngine>(view)) {
        auto* state = new ViewState{m_engine.get(), entry};
        ::SetWindowLongPtrW(view, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(state));
        if (with_view) m_view = std::make_unique<TestView>(view);
        testRuntime().engine = m_engine.get();
        ::PostMessageW(view, kStartApplication, 0, 0);
    }
    ~TestViewController() override {
        m_view.reset();
        m_engine.reset();
        if (m_viewWindow) ::DestroyWindow(m_viewWindow);
    }

    runtime::Engine* engine() override { return m_engine.get(); }
    runtime::View* view() override { return m_view.get(); }
    std::optional<std::intptr_t> handleTopLevelMessage(const runtime::TopLevelMessage& m) override {
        if (!m_engine) return std::nullopt;
        const auto result = m_engine->handleTopLevelMessage(reinterpret_cast<HWND>(m.window), m.message,
                                                           static_cast<WPARAM>(m.wparam), static_cast<LPARAM>(m.lparam));
        if (!result) return std::nullopt;
        return static_cast<std::intptr_t>(*result);
    }
    void forceRedraw() override {
        if (m_engine) m_engine->requestFrame();
    }

private:
    HWND m_viewWindow = nullptr;
    std::unique_ptr<TestEngine> m_engine;
    std::unique_ptr<TestView> m_view;
};

class TestUiRuntime final : public runtime::UiRuntime {
public:
    unsigned monitorDpi(runtime::NativeMonitor monitor) override {
        using GetDpiForMonitorFn = HRESULT(WINAPI*)(HMONITOR, int, UINT*, UINT*);
        UINT x = 96, y = 96;
        if (HMODULE shcore = ::LoadLibraryW(L"shcore.dll")) {
            auto get_dpi = reinterpret_cast<GetDpiForMonitorFn>(
                reinterpret_cast<void*>(::GetProcAddress(shcore, "GetDpiForMonitor")));
            if (!get_dpi || FAILED(get_dpi(reinterpret_cast<HMONITOR>(monitor), 0, &x, &y))) x = 96;
        }
        testRuntime().dpisReported.push_back(x);
        return x;
    }

    void resyncOutputStreams() override { ++testRuntime().resyncCalls; }

    std::unique_ptr<runtime::ViewController> createViewController(int width, int height,
                                                                  const runtime::ProjectSettings& settings) override {
        TestRuntimeState& state = testRuntime();
        state.viewSizes.emplace_back(width, height);
        // The application library, found beside the executable.
        std::filesystem::path library(Widen(settings.appLibraryPath));
        if (library.is_relative()) library = ExecutableFolder() / library;
        HMODULE app = std::filesystem::exists(library) ? ::LoadLibraryW(library.c_str()) : nullptr;
        auto entry = app ? reinterpret_cast<AppEntry>(reinterpret_cast<void*>(::GetProcAddress(app, "scriva_app_main")))
                         : nullptr;
        if (!entry || state.failEngine) return std::make_unique<TestViewController>();

        HWND view = ::CreateWindowExW(0, kViewClass, L"view", WS_CHILD | WS_VISIBLE, 0, 0, width, height, Holder(),
                                      nullptr, ::GetModuleHandleW(nullptr), nullptr);
        auto controller = std::make_unique<TestViewController>(view, !state.failView, entry);
        auto* engine = static_cast<TestEngine*>(controller->engine());
        engine->appContext().arguments = settings.entrypointArguments;
        return controller;
    }
};

}  // namespace

TestRuntimeState& testRuntime() {
    static TestRuntimeState state;
    return state;
}

void TestRuntimeState::releaseFrames() {
    holdFrames = false;
    if (engine) engine->requestFrame();
}

TestEngine::~TestEngine() {
    if (testRuntime().engine == this) testRuntime().engine = nullptr;
}

void TestEngine::setNextFrameCallback(std::function<void()> callback) {
    m_nextFrameCallbacks.push_back(std::move(callback));
}

runtime::PluginRegistrar* TestEngine::pluginRegistrar(const std::string& name) {
    auto& registrar = m_registrars[name];
    if (!registrar) registrar = std::make_unique<runtime::PluginRegistrar>(name, *this);
    m_appContext.registrars.push_back(name);
    return registrar.get();
}

std::optional<LRESULT> TestEngine::handleTopLevelMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    for (auto& handler : m_handlers) {
        if (auto result = handler(window, message, wparam, lparam)) return result;
    }
    return std::nullopt;
}

void TestEngine::requestFrame() {
    if (testRuntime().holdFrames) return;
    if (m_framePending) return;
    m_framePending = true;
    ::PostMessageW(m_view, kProduceFrame, 0, 0);
}

void TestEngine::produceFrame() {
    m_framePending = false;
    ::RedrawWindow(m_view, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    ++testRuntime().framesProduced;
    auto callbacks = std::move(m_nextFrameCallbacks);
    m_nextFrameCallbacks.clear();
    for (auto& callback : callbacks) callback();
}

}  // namespace scriva::test

namespace scriva::runtime {

HWND PluginRegistrar::view() const { return m_engine.view(); }

void PluginRegistrar::addTopLevelMessageHandler(MessageHandler handler) { m_engine.addHandler(std::move(handler)); }

void PluginRegistrar::publish(const std::string& key, std::shared_ptr<void> service) {
    m_engine.publish(key, std::move(service));
}

UiRuntime& uiRuntime() {
    static test::TestUiRuntime runtime;
    return runtime;
}

}  // namespace scriva::runtime
