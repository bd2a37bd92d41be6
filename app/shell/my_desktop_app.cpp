#include "my_desktop_app.h"

#include "engine.h"
#include "fonts.h"
#include "screen_navigator.h"
#include "shell_log.h"

#include <QGuiApplication>
#include <QJSEngine>
#include <QLoggingCategory>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>

namespace scriva {

MyDesktopApp::MyDesktopApp(runtime::QtEngine& engine, ScreenNavigator& navigator, QObject* parent)
    : QObject(parent), m_engine(engine), m_navigator(navigator) {
    s_instance = this;
    // Here rather than in run(): the start-up error page uses them too.
    registerEmbeddedFonts();
    QGuiApplication::setFont(applicationFont());
    // Qt drops application fonts when it rebuilds its font database.
    connect(&m_engine, &runtime::QtEngine::systemFontsReloaded, this, [] { registerEmbeddedFonts(); });
}

MyDesktopApp::~MyDesktopApp() {
    if (s_instance == this) s_instance = nullptr;
}

MyDesktopApp* MyDesktopApp::create(QQmlEngine*, QJSEngine*) {
    if (s_instance) QJSEngine::setObjectOwnership(s_instance, QJSEngine::CppOwnership);
    return s_instance;
}

void MyDesktopApp::run() {
    // The application's title, for the toolkit. On X11 the toolkit would
    // append it to every window title (the window is titled "Scriva"), so
    // there only the tray's tool tip carries it.
#ifdef Q_OS_WIN
    QGuiApplication::setApplicationDisplayName(title());
#endif
    QLocale::setDefault(locale());
    m_engine.qmlEngine().setUiLanguage(locale().name());

    QQuickView& view = m_engine.view();
    view.setSource(QUrl(QStringLiteral("qrc:/Scriva/Shell/AppRoot.qml")));
    auto* host = view.rootObject() ? view.rootObject()->findChild<QQuickItem*>(QStringLiteral("screenHost"))
                                   : nullptr;
    if (!host) {
        qCCritical(lcShell) << "The application's root did not load:" << view.errors();
        return;
    }
    m_navigator.setHost(host);
    m_navigator.replaceWith(firstScreen());
}

}  // namespace scriva
