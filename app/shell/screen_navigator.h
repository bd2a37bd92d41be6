#pragma once

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QUrl>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <functional>

#include "screen_state.h"

class QJSEngine;
class QQmlEngine;

namespace scriva {

// Shows one screen at a time inside the accessibility wrapper. A screen is a
// QML file and, optionally, a state object (ScreenState) made fresh each time
// the screen is opened. Each screen replaces the one before; there is no way
// back. The navigator runs each state's life: activated once its screen is
// built and shown, deactivated when the next screen has been built (before
// that one is activated) or when the navigator goes, then deleted.
//
// QML reaches it as the singleton ScreenNavigator (import Scriva.Shell):
//     ScreenNavigator.replaceWith("LoginPage", { mobileNumber: "9876543210" })
class ScreenNavigator : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QString currentScreen READ currentScreen NOTIFY currentScreenChanged)
public:
    // Makes the screen's state from the properties given to replaceWith. The
    // navigator owns the object.
    using StateFactory = std::function<ScreenState*(const QVariantMap& properties)>;

    struct Screen {
        QUrl qml;                  // root item; gets the properties, and screenState
        StateFactory createState;  // may be empty
    };

    explicit ScreenNavigator(QQmlEngine& engine, QObject* parent = nullptr);
    ~ScreenNavigator() override;

    // The QML singleton: the process's one navigator, made and kept by C++
    // (null before it is made).
    static ScreenNavigator* create(QQmlEngine*, QJSEngine*);

    // Registering a name again replaces the earlier screen of that name.
    void registerScreen(const QString& name, Screen screen);
    bool hasScreen(const QString& name) const { return m_screens.contains(name); }

    // The item screens are shown in; it sizes them.
    void setHost(QQuickItem* host);

    // Builds the named screen with the properties (plus "screenState" when it
    // has a state object) and shows it in place of the current one. False,
    // with the reason in the log, when the screen cannot be built; the
    // current screen then stays.
    Q_INVOKABLE bool replaceWith(const QString& name, const QVariantMap& properties = {});

    QString currentScreen() const { return m_currentName; }
    QQuickItem* currentItem() const { return m_currentItem; }
    ScreenState* currentState() const { return m_currentState; }

signals:
    void currentScreenChanged();

private:
    static inline ScreenNavigator* s_instance = nullptr;
    void fitToHost(QQuickItem* item);
    void retire(QQuickItem* item, ScreenState* state);

    QQmlEngine& m_engine;
    QHash<QString, Screen> m_screens;
    QPointer<QQuickItem> m_host;
    QString m_currentName;
    QPointer<QQuickItem> m_currentItem;
    QPointer<ScreenState> m_currentState;
};

}  // namespace scriva
