#include "main.h"

#include "accessibility_hidden_item.h"
#include "app_services.h"
#include "connectivity.h"
#include "desktop_presence.h"
#include "engine.h"
#include "firebase_core.h"
#include "guarded.h"
#include "keyboard_output.h"
#include "localization_service.h"
#include "log_file.h"
#include "my_desktop_app.h"
#include "process_exit.h"
#include "qml_modules.h"
#include "proxy_credentials.h"
#include "screen_info.h"
#include "screen_navigator.h"
#include "screen_wiring.h"
#include "session_link.h"
#include "shell_log.h"
#include "single_instance.h"
#include "startup_error.h"
#include "window_manager.h"
#include "window_preparation.h"

#include <QLoggingCategory>
#include <QNetworkAccessManager>
#include <QNetworkProxyFactory>
#include <QPointer>
#include <QQmlEngine>
#include <QSysInfo>

#include <memory>
#include <functional>
#include <optional>
#include <stdexcept>

namespace scriva {

namespace {

// Everything the application keeps for the life of the process.
class AppShell : public QObject {
public:
    AppShell(runtime::QtEngine& engine, QObject* parent)
        : QObject(parent),
          instance(SingleInstance::defaultFolder(), SingleInstance::defaultName(), this),
          network(this),
          proxyCredentials(&network, CredentialStore::create(), this),
          navigator(engine.qmlEngine(), this),
          app(engine, navigator, this) {
        services.engine = &engine;
        services.network = &network;
    }

    SingleInstance instance;
    QNetworkAccessManager network;
    std::optional<SessionLink> session;  // over network, once the configuration names the database
    ProxyCredentials proxyCredentials;  // AppRoot.qml asks the user for them
    AppServices services;
    ScreenNavigator navigator;
    MyDesktopApp app;
    std::unique_ptr<DesktopPresence> presence;
};

template <typename T>
T& requireService(runtime::QtEngine& engine, const char* what) {
    T* service = engine.service<T>();
    if (!service) throw std::runtime_error(std::string("the ") + what + " plug-in is not registered");
    return *service;
}

// Step 1: what the toolkit needs before anything else touches the platform.
void initializeToolkit() {
    installAccessibilityHiding();
    // The proxy is the system's (Windows' settings; on Linux, http_proxy and the like).
    QNetworkProxyFactory::setUseSystemConfiguration(true);
}

// Runs one of the window steps; a failure ends that step and is logged. The
// window manager may be gone already when the program ends.
void runWindowStep(const QPointer<WindowManager>& windowManager, const char* what,
                   const std::function<void(WindowManager&)>& step) {
    if (!windowManager) return;
    try {
        step(*windowManager);
    } catch (const std::exception& error) {
        qCWarning(lcShell).noquote() << what << "stopped:" << error.what();
    }
}

// The tray icon: its menu shows the window and closes it as the window's own
// close button does.
std::unique_ptr<DesktopPresence> createPresence(WindowManager& windowManager) {
    QPointer<WindowManager> wm(&windowManager);
    DesktopPresence::Actions actions;
    actions.showWindow = [wm] { runWindowStep(wm, "Bringing the window forward", bringWindowForward); };
    actions.quit = [wm] { runWindowStep(wm, "Closing the window", closeWindow); };
    return DesktopPresence::create(MyDesktopApp::title(), std::move(actions), QCoreApplication::applicationFilePath(),
                                   LogFile::folder());
}

}  // namespace

void startLog() {
    if (!LogFile::install()) {
        qCWarning(lcShell).noquote() << "No log file: the folder" << LogFile::folder() << "cannot be written";
        return;
    }
    qCInfo(lcShell).noquote() << "Scriva" << SCRIVA_VERSION << "started," << QSysInfo::prettyProductName();
}

QCoro::Task<> main(runtime::QtEngine& engine) {
    initializeToolkit();
    findScrivaQmlModules(engine.qmlEngine());
    auto* shell = new AppShell(engine, &engine.appScope());
    AppServices& services = shell->services;

    // A second copy would type every dictated text a second time: it hands
    // over to the running one before it shows anything.
    const SingleInstance::Role role = co_await guarded(shell, shell->instance.claim());
    if (role == SingleInstance::Role::Second) {
        qCInfo(lcShell) << "Scriva is already running; its window was brought forward";
        endProcess(0);
    }
    if (role == SingleInstance::Role::SecondUnanswered) {
        // Ending without a word would look as if Scriva did not start at all.
        showStartupError(engine, QCoreApplication::translate(
            "Scriva", "Scriva is already running, but it does not answer. Close it, or end it in the task "
            "manager, and start Scriva again."));
        co_return;
    }

    try {
        services.configuration = loadConfiguration(configArgument(engine.entrypointArguments()));
        shell->session.emplace(&shell->network, services.configuration.databaseBaseUrl,
                               services.configuration.requestDeadline);
        services.session = &*shell->session;
        services.connectivity = engine.service<Connectivity>();
        services.screenInfo = engine.service<ScreenInfo>();

        requireService<FirebaseCore>(engine, "Firebase core").initializeApp(services.configuration.firebase);
        LocalizationService::instance().initialize();
        WindowManager& windowManager = requireService<WindowManager>(engine, "window manager");
        windowManager.ensureInitialized();
        services.windowManager = &windowManager;
    } catch (const std::exception& error) {
        showStartupError(engine, QString::fromUtf8(error.what()));
        co_return;
    }

    runWindowStep(services.windowManager, "Window preparation",
                  [screenInfo = services.screenInfo](WindowManager& wm) { prepareWindow(wm, screenInfo); });
    // Until now the window was on its way to the front by itself.
    QObject::connect(&shell->instance, &SingleInstance::activationRequested, shell,
                     [wm = QPointer<WindowManager>(services.windowManager)] {
                         runWindowStep(wm, "Bringing the window forward", bringWindowForward);
                     });

    // The proxy server's question appears in the window: it must be seen.
    bringQuestionsForward(shell->proxyCredentials, *services.windowManager);

    shell->presence = createPresence(*services.windowManager);
    services.presence = shell->presence.get();
    services.keyboard = createPlatformKeyboard();

    registerScreens(shell->navigator, services);
    shell->app.run();
}

}  // namespace scriva
