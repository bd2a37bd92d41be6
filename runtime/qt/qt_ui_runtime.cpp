#include "qt_ui_runtime.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLoggingCategory>
#include <QQuickView>
#include <QQuickWindow>
#include <QScreen>

#ifdef Q_OS_WIN
#include "win32/dpi.h"
#endif

Q_LOGGING_CATEGORY(lcRuntime, "scriva.runtime")

namespace scriva::runtime {

namespace {

// The Windows host is not a Qt program: the runtime makes the application
// object itself. The Linux host makes its own before calling the runtime.
void ensureGuiApplication() {
    if (QCoreApplication::instance()) return;
    static int argc = 1;
    static char name[] = "Scriva";
    static char* argv[] = {name, nullptr};
    new QGuiApplication(argc, argv);  // lives as long as the process
}

void chooseSceneGraphBackend() {
    if (qEnvironmentVariableIsEmpty("QT_QUICK_BACKEND") && qEnvironmentVariableIsEmpty("QSG_RHI_BACKEND")) {
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    }
}

}  // namespace

NativeWindow QtView::nativeWindow() {
#ifdef Q_OS_WIN
    // The host makes this window the child that fills its client area.
    m_view.setFlags(m_view.flags() | Qt::FramelessWindowHint);
#endif
    return static_cast<NativeWindow>(m_view.winId());
}

QtViewController::QtViewController(std::unique_ptr<QtEngine> engine)
    : m_engine(std::move(engine)), m_view(std::make_unique<QtView>(m_engine->view())) {}

QtViewController::~QtViewController() {
    m_view.reset();
    m_engine.reset();
}

std::optional<std::intptr_t> QtViewController::handleTopLevelMessage(const TopLevelMessage& message) {
    return m_engine ? m_engine->handleTopLevelMessage(message) : std::nullopt;
}

void QtViewController::forceRedraw() {
    if (!m_engine) return;
#ifdef Q_OS_WIN
    // Once the host has adopted the view, the view is shown as its child; it
    // appears on screen with the host window.
    QQuickView& view = m_engine->view();
    if (!view.isVisible() && ::GetParent(reinterpret_cast<HWND>(view.winId()))) view.setVisible(true);
#endif
    m_engine->requestFrame();
}

unsigned QtUiRuntime::monitorDpi(NativeMonitor monitor) {
#ifdef Q_OS_WIN
    return win32::MonitorDpi(reinterpret_cast<HMONITOR>(monitor));
#else
    (void)monitor;
    ensureGuiApplication();
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? static_cast<unsigned>(qRound(96.0 * screen->devicePixelRatio())) : 96u;
#endif
}

void QtUiRuntime::resyncOutputStreams() {
    // Qt decides once whether to log to stderr or to the debugger; a console
    // attached later must get the log lines too.
    qputenv("QT_FORCE_STDERR_LOGGING", "1");
}

std::unique_ptr<ViewController> QtUiRuntime::createViewController(int width, int height,
                                                                  const ProjectSettings& settings) {
    ensureGuiApplication();
    chooseSceneGraphBackend();
    ResolvedSettings resolved = resolveProjectSettings(settings, QCoreApplication::applicationDirPath());

    // The application library stays loaded until the process ends: Qt keeps
    // pointers into it (meta-objects, QML types, resources).
    QLibrary app(resolved.appLibraryPath);
    if (!QFileInfo::exists(resolved.appLibraryPath) || !app.load()) {
        qCWarning(lcRuntime).noquote() << "Cannot load the application library" << resolved.appLibraryPath
                                       << app.errorString();
        return std::make_unique<QtViewController>();
    }
    const QByteArray symbol = QByteArray(kAppEntryPrefix) + resolved.entrypoint.toUtf8();
    auto entry = reinterpret_cast<AppEntryPoint>(app.resolve(symbol.constData()));
    if (!entry) {
        qCWarning(lcRuntime).noquote() << "The application library has no entry point" << symbol;
        return std::make_unique<QtViewController>();
    }

    const QScreen* screen = QGuiApplication::primaryScreen();
    const qreal ratio = screen ? screen->devicePixelRatio() : 1.0;
    const QSize logicalSize(qRound(width / ratio), qRound(height / ratio));
    auto engine = std::make_unique<QtEngine>(std::move(resolved), logicalSize);
    engine->view().create();
    if (!engine->view().handle()) {
        qCWarning(lcRuntime) << "Cannot create the view's window";
        return std::make_unique<QtViewController>();
    }
    engine->startApplication(entry);
    return std::make_unique<QtViewController>(std::move(engine));
}

UiRuntime& uiRuntime() {
    static QtUiRuntime runtime;
    return runtime;
}

}  // namespace scriva::runtime
