#pragma once

#include "engine.h"
#include "runtime_export.h"
#include "ui_runtime.h"

#include <QLibrary>

#include <memory>

namespace scriva::runtime {

class SCRIVA_RUNTIME_EXPORT QtView final : public View {
public:
    explicit QtView(QQuickView& view) : m_view(view) {}
    NativeWindow nativeWindow() override;
    QQuickView& quickView() { return m_view; }

private:
    QQuickView& m_view;
};

class SCRIVA_RUNTIME_EXPORT QtViewController final : public ViewController {
public:
    // A controller without an engine and a view stands for a failed creation.
    QtViewController() = default;
    explicit QtViewController(std::unique_ptr<QtEngine> engine);
    ~QtViewController() override;

    QtEngine* qtEngine() { return m_engine.get(); }
    QtView* qtView() { return m_view.get(); }

    Engine* engine() override { return m_engine.get(); }
    View* view() override { return m_view.get(); }
    std::optional<std::intptr_t> handleTopLevelMessage(const TopLevelMessage& message) override;
    void forceRedraw() override;

private:
    std::unique_ptr<QtEngine> m_engine;
    std::unique_ptr<QtView> m_view;
};

// The Qt Quick runtime. Draws with the software scene graph unless
// QT_QUICK_BACKEND or QSG_RHI_BACKEND asks for another one.
class SCRIVA_RUNTIME_EXPORT QtUiRuntime final : public UiRuntime {
public:
    unsigned monitorDpi(NativeMonitor monitor) override;
    void resyncOutputStreams() override;
    std::unique_ptr<ViewController> createViewController(int width, int height,
                                                         const ProjectSettings& settings) override;
};

}  // namespace scriva::runtime
