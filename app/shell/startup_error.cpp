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

// The page's Close button, and the window's close requests while the window
// manager is not there to intercept them.
class StartupErrorPage : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    Q_INVOKABLE void close() { endProcess(kStartFailedExitCode); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Close) endProcess(kStartFailedExitCode);
        return QObject::eventFilter(watched, event);
    }
};

}  // namespace

void showStartupError(runtime::QtEngine& engine, const QString& message) {
    qCCritical(lcShell).noquote() << "Scriva cannot start:" << message;
    QQuickView& view = engine.view();
    auto* page = new StartupErrorPage(&engine.appScope());
    view.installEventFilter(page);
    view.setInitialProperties({{QStringLiteral("message"), message},
                               {QStringLiteral("page"), QVariant::fromValue<QObject*>(page)}});
    view.setSource(QUrl(QStringLiteral("qrc:/scriva/shell/StartupError.qml")));

    // Give the window its normal size and place where the window manager
    // still works; a failure here leaves the window as the host made it.
    WindowManager* windowManager = engine.service<WindowManager>();
    if (!windowManager) return;
    try {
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

#include "startup_error.moc"
