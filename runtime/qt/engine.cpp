#include "engine.h"

#include <QDir>
#include <QFontDatabase>
#include <QQmlEngine>
#include <QQuickView>
#include <QTimer>

namespace scriva::runtime {

namespace {

QString resolve(const std::string& path, const QDir& appDir) {
    if (path.empty()) return {};
    QString native = QString::fromStdString(path);
    native.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return QDir::cleanPath(QDir::isAbsolutePath(native) ? native : appDir.filePath(native));
}

}  // namespace

ResolvedSettings resolveProjectSettings(const ProjectSettings& settings, const QString& appDir) {
    const QDir dir(appDir);
    ResolvedSettings resolved;
    resolved.assetsPath = resolve(settings.assetsPath, dir);
    resolved.icuDataPath = resolve(settings.icuDataPath, dir);
    resolved.appLibraryPath = resolve(settings.appLibraryPath, dir);
    for (const std::string& argument : settings.entrypointArguments) {
        resolved.entrypointArguments << QString::fromStdString(argument);
    }
    resolved.entrypoint = settings.entrypoint.empty() ? QString::fromLatin1(kDefaultEntrypoint)
                                                      : QString::fromStdString(settings.entrypoint);
    return resolved;
}

QtEngine::QtEngine(ResolvedSettings settings, QSize viewSize)
    : m_settings(std::move(settings)),
      m_qmlEngine(std::make_unique<QQmlEngine>()),
      m_view(std::make_unique<QQuickView>(m_qmlEngine.get(), nullptr)),
      m_appScope(std::make_unique<QObject>()) {
    m_view->setResizeMode(QQuickView::SizeRootObjectToView);
    m_view->resize(viewSize);
    connect(m_view.get(), &QQuickWindow::frameSwapped, this, &QtEngine::runNextFrameCallbacks);
    connect(m_view.get(), &QQuickView::statusChanged, this, &QtEngine::produceRequestedFrame);
}

QtEngine::~QtEngine() {
    // The application first, while the services it uses still exist; then the
    // view with its items; then the plug-ins' services; the QML engine last.
    m_appScope.reset();
    m_view.reset();
    for (auto& service : m_services) delete service.data();
    m_services.clear();
    m_registrars.clear();
    m_qmlEngine.reset();
}

void QtEngine::publishService(QObject* service) {
    if (!service) return;
    service->setParent(nullptr);
    m_services.emplace_back(service);
}

void QtEngine::requestFrame() {
    m_frameRequested = true;
    produceRequestedFrame();
}

void QtEngine::produceRequestedFrame() {
    // Before the application has put content into the view there is nothing to
    // draw; the request waits for it.
    if (!m_frameRequested || !m_view->rootObject()) return;
    m_frameRequested = false;
    if (m_view->isExposed()) {
        m_view->update();  // frameSwapped runs the callbacks
        return;
    }
    // A hidden view does not render by itself; render this frame offscreen so
    // that the host can show the window with its content ready.
    (void)m_view->grabWindow();
    runNextFrameCallbacks();
}

void QtEngine::runNextFrameCallbacks() {
    auto callbacks = std::exchange(m_nextFrameCallbacks, {});
    for (auto& callback : callbacks) callback();
}

std::optional<std::intptr_t> QtEngine::handleTopLevelMessage(const TopLevelMessage& message) {
    for (auto& handler : m_messageHandlers) {
        if (auto result = handler(message)) return result;
    }
    return std::nullopt;
}

void QtEngine::addTopLevelMessageHandler(PluginRegistrar::TopLevelMessageHandler handler) {
    m_messageHandlers.push_back(std::move(handler));
}

void QtEngine::reloadSystemFonts() {
    // Qt rebuilds its whole font database, system fonts included, when the
    // application fonts are removed; the application then adds its own again.
    QFontDatabase::removeAllApplicationFonts();
    emit systemFontsReloaded();
}

void QtEngine::setNextFrameCallback(std::function<void()> callback) {
    m_nextFrameCallbacks.push_back(std::move(callback));
}

PluginRegistrar* QtEngine::pluginRegistrar(const std::string& name) {
    auto& registrar = m_registrars[name];
    if (!registrar) registrar = std::make_unique<PluginRegistrar>(*this, name);
    return registrar.get();
}

void QtEngine::startApplication(AppEntryPoint entry) {
    QTimer::singleShot(0, this, [this, entry] { entry(this); });
}

PluginRegistrar::PluginRegistrar(QtEngine& engine, std::string name)
    : m_engine(engine), m_name(std::move(name)) {}

QQuickWindow& PluginRegistrar::view() const { return m_engine.view(); }

void PluginRegistrar::publish(QObject* service) { m_engine.publishService(service); }

void PluginRegistrar::addTopLevelMessageHandler(TopLevelMessageHandler handler) {
    m_engine.addTopLevelMessageHandler(std::move(handler));
}

}  // namespace scriva::runtime
