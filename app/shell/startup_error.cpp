/*
 * Loads a QML page that shows the failure into the engine's own view, then tries to size and place
 * the window. One page object serves both close routes, as event filter on the view and as
 * receiver of the window manager's closeRequested, and both end the process with the same code.
 * The page is loaded before the window manager is touched, so a missing or throwing manager still
 * leaves the message loaded.
 */
#include "startup_error.h"

#include "engine.h"
#include "process_exit.h"
#include "screen_info.h"
#include "shell_log.h"
#include "window_manager.h"
#include "window_preparation.h"

#include <QEvent>
#include <QLoggingCategory>
#include <QQuickView>

namespace scriva {

namespace {

constexpr int kStartFailedExitCode = 1;

}  // namespace

void StartupErrorPage::close() {
    endProcess(kStartFailedExitCode);
}

bool StartupErrorPage::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Close) endProcess(kStartFailedExitCode);
    return QObject::eventFilter(watched, event);
}

void showStartupError(runtime::QtEngine& engine, const QString& message) {
    qCCritical(lcShell).noquote() << "Scriva cannot start:" << message;
    QQuickView& view = engine.view();
    auto* page = new StartupErrorPage(&engine.appScope());
    view.installEventFilter(page);
    // Initial properties are applied while the root object is created, so they have to be set
    // before setSource.
    view.setInitialProperties({{QStringLiteral("message"), message},
                               {QStringLiteral("page"), QVariant::fromValue<QObject*>(page)}});
    view.setSource(QUrl(QStringLiteral("qrc:/Scriva/Shell/StartupError.qml")));

    // Give the window its normal size and place where the window manager
    // still works; a failure here leaves the window as the host made it.
    WindowManager* windowManager = engine.service<WindowManager>();
    if (!windowManager) return;
    try {
        // Connected before closes are held, so that a held close already has its receiver.
        QObject::connect(windowManager, &WindowManager::closeRequested, page, &StartupErrorPage::close);
        windowManager->setPreventClose(true);
        windowManager->setSize(MainWindowSettings::size);
        centreWindow(*windowManager, engine.service<ScreenInfo>());
        windowManager->setTitle(MainWindowSettings::title());
    } catch (const std::exception& error) {
        qCWarning(lcShell).noquote() << "Cannot place the start-up error:" << error.what();
    }
}

}  // namespace scriva

