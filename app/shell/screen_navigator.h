#pragma once

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QUrl>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <functional>

class QJSEngine;
class QQmlEngine;

namespace scriva {

// Shows one screen at a time inside the accessibility wrapper. A screen is a
// QML file and, optionally, a C++ state object made fresh each time the screen
// is opened. Each screen replaces the one before; there is no way back.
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
    // navigator owns the object; when the screen is replaced it calls the
    // state's invokable dispose(), if it has one, and deletes it later.
    using StateFactory = std::function<QObject*(const QVariantMap& properties)>;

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
    QObject* currentState() const { return m_currentState; }

signals:
    void currentScreenChanged();

private:
    static inline ScreenNavigator* s_instance = nullptr;
    void fitToHost(QQuickItem* item);
    void retire(QQuickItem* item, QObject* state);

    QQmlEngine& m_engine;
    QHash<QString, Screen> m_screens;
    QPointer<QQuickItem> m_host;
    QString m_currentName;
    QPointer<QQuickItem> m_currentItem;
    QPointer<QObject> m_currentState;
};

}  // namespace scriva
