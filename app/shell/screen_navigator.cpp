/*
 * Keeps a table of screen recipes and swaps the shown screen in replaceWith: it looks up the name,
 * makes the state, builds the item with that state among its initial properties, then retires the
 * old pair and activates the new state. The current screen is left alone until the new item
 * exists. A host must be set first, since replaceWith refuses to build without one.
 */
#include "screen_navigator.h"

#include "shell_log.h"

#include <QJSEngine>
#include <QLoggingCategory>
#include <QQmlComponent>
#include <QQmlEngine>

namespace scriva {

ScreenNavigator::ScreenNavigator(QQmlEngine& engine, QObject* parent) : QObject(parent), m_engine(engine) {
    s_instance = this;
}

ScreenNavigator* ScreenNavigator::create(QQmlEngine*, QJSEngine*) {
    if (s_instance) QJSEngine::setObjectOwnership(s_instance, QJSEngine::CppOwnership);
    return s_instance;
}

ScreenNavigator::~ScreenNavigator() {
    if (s_instance == this) s_instance = nullptr;
    // The item is deleted before its state, which is a child of the navigator and goes later in
    // ~QObject, so QML bindings do not outlive the screenState they read.
    if (ScreenState* state = m_currentState.data()) state->deactivate();
    delete m_currentItem.data();
}

void ScreenNavigator::registerScreen(const QString& name, Screen screen) {
    m_screens.insert(name, std::move(screen));
}

void ScreenNavigator::setHost(QQuickItem* host) {
    m_host = host;
    if (!host) return;
    connect(host, &QQuickItem::widthChanged, this, [this] { fitToHost(m_currentItem); });
    connect(host, &QQuickItem::heightChanged, this, [this] { fitToHost(m_currentItem); });
}

void ScreenNavigator::fitToHost(QQuickItem* item) {
    if (item && m_host) item->setSize(m_host->size());
}

bool ScreenNavigator::replaceWith(const QString& name, const QVariantMap& properties) {
    const auto found = m_screens.constFind(name);
    if (found == m_screens.constEnd()) {
        qCWarning(lcShell).noquote() << "No screen named" << name;
        return false;
    }
    if (!m_host) {
        qCWarning(lcShell).noquote() << "No place to show" << name << "in";
        return false;
    }
    const Screen& screen = *found;

    ScreenState* state = nullptr;
    if (screen.createState) {
        try {
            state = screen.createState(properties);
        } catch (const std::exception& error) {
            qCWarning(lcShell).noquote() << "Cannot make the state of" << name << ":" << error.what();
            return false;
        }
        if (state) state->setParent(this);
    }

    // A qrc file loads at once in this mode, so isReady() can be asked straight away; a component
    // still loading would count as a failure.
    QQmlComponent component(&m_engine, screen.qml, QQmlComponent::PreferSynchronous);
    QVariantMap initial = properties;
    if (state) initial.insert(QStringLiteral("screenState"), QVariant::fromValue(state));
    QObject* object = component.isReady() ? component.createWithInitialProperties(initial) : nullptr;
    auto* item = qobject_cast<QQuickItem*>(object);
    if (!item) {
        qCWarning(lcShell).noquote() << "Cannot build" << name << ":" << component.errorString();
        delete object;
        delete state;
        return false;
    }
    QQmlEngine::setObjectOwnership(item, QQmlEngine::CppOwnership);
    item->setParentItem(m_host);
    fitToHost(item);

    retire(m_currentItem, m_currentState);
    m_currentName = name;
    m_currentItem = item;
    m_currentState = state;
    emit currentScreenChanged();
    // Last, so that a state asking for another screen from within activate() is already the
    // current one and is retired correctly.
    if (state) state->activate();
    return true;
}

// Deletion is deferred because replaceWith may be running inside a signal of the very state or
// item being retired.
void ScreenNavigator::retire(QQuickItem* item, ScreenState* state) {
    if (item) {
        item->setVisible(false);
        item->setParentItem(nullptr);
        item->deleteLater();
    }
    if (state) {
        state->deactivate();
        state->deleteLater();
    }
}

}  // namespace scriva
