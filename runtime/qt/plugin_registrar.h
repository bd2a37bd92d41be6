#pragma once

#include "runtime_export.h"
#include "ui_runtime.h"

#include <QObject>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

class QQuickWindow;

namespace scriva::runtime {

class QtEngine;

// What a native plug-in gets at registration: the engine's view, a way to
// publish the service object the application talks to, and (on Windows) the
// top-level window's messages before the host handles them.
class SCRIVA_RUNTIME_EXPORT PluginRegistrar {
public:
    using TopLevelMessageHandler = std::function<std::optional<std::intptr_t>(const TopLevelMessage&)>;

    PluginRegistrar(QtEngine& engine, std::string name);

    const std::string& name() const { return m_name; }
    QtEngine& engine() const { return m_engine; }
    QQuickWindow& view() const;

    // The engine owns the service from here on; the application finds it by
    // its interface with QtEngine::service<T>().
    void publish(QObject* service);

    // Handlers run in the order they were added; the first result wins.
    void addTopLevelMessageHandler(TopLevelMessageHandler handler);

private:
    QtEngine& m_engine;
    std::string m_name;
};

}  // namespace scriva::runtime
