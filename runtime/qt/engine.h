#pragma once

#include "plugin_registrar.h"
#include "runtime_export.h"
#include "ui_runtime.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QSize>
#include <QString>
#include <QStringList>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

class QQmlEngine;
class QQuickView;

namespace scriva::runtime {

class QtEngine;

// The application library exports "scriva_app_<entrypoint>" with this type;
// the default entry point is "main". It runs from the event loop once the host
// has registered the plug-ins.
using AppEntryPoint = void (*)(QtEngine* engine);
inline constexpr const char* kAppEntryPrefix = "scriva_app_";
inline constexpr const char* kDefaultEntrypoint = "main";

// Project settings with every path made absolute.
struct ResolvedSettings {
    QString assetsPath;
    QString icuDataPath;
    QString appLibraryPath;
    QStringList entrypointArguments;
    QString entrypoint;
};

// Resolves relative paths against appDir; "\" counts as a separator too, so
// the Windows form "data\app.so" works everywhere.
ResolvedSettings SCRIVA_RUNTIME_EXPORT resolveProjectSettings(const ProjectSettings& settings,
                                                              const QString& appDir);

// The engine: a QML engine, the view it draws into, the services the plug-ins
// publish and the application running inside. The application and the
// plug-ins use this class; the host sees only the Engine interface.
class SCRIVA_RUNTIME_EXPORT QtEngine final : public QObject, public Engine {
    Q_OBJECT
public:
    QtEngine(ResolvedSettings settings, QSize viewSize);
    ~QtEngine() override;

    QQmlEngine& qmlEngine() { return *m_qmlEngine; }
    QQuickView& view() { return *m_view; }
    const QStringList& entrypointArguments() const { return m_settings.entrypointArguments; }
    const QString& assetsPath() const { return m_settings.assetsPath; }

    // Parent for the application's own objects. Shutdown deletes it first,
    // while the view and the plug-ins' services still exist.
    QObject& appScope() { return *m_appScope; }

    // Services of the registered plug-ins, in registration order.
    void publishService(QObject* service);
    template <typename T>
    T* service() const {
        for (const auto& candidate : m_services) {
            if (auto* typed = qobject_cast<T*>(candidate.data())) return typed;
        }
        return nullptr;
    }

    // Asks the view for a frame; it is produced as soon as the application has
    // content, offscreen while the view is hidden.
    void requestFrame();

    std::optional<std::intptr_t> handleTopLevelMessage(const TopLevelMessage& message);
    void addTopLevelMessageHandler(PluginRegistrar::TopLevelMessageHandler handler);

    // Engine
    void reloadSystemFonts() override;
    void setNextFrameCallback(std::function<void()> callback) override;
    PluginRegistrar* pluginRegistrar(const std::string& name) override;

    // Runs the application's entry point from the event loop.
    void startApplication(AppEntryPoint entry);

signals:
    // Qt rebuilt its font database; application fonts must be added again.
    void systemFontsReloaded();

private:
    void produceRequestedFrame();
    void runNextFrameCallbacks();

    ResolvedSettings m_settings;
    std::unique_ptr<QQmlEngine> m_qmlEngine;
    std::unique_ptr<QQuickView> m_view;
    std::unique_ptr<QObject> m_appScope;
    std::vector<QPointer<QObject>> m_services;
    std::map<std::string, std::unique_ptr<PluginRegistrar>> m_registrars;
    std::vector<PluginRegistrar::TopLevelMessageHandler> m_messageHandlers;
    std::vector<std::function<void()>> m_nextFrameCallbacks;
    bool m_frameRequested = false;
};

}  // namespace scriva::runtime
