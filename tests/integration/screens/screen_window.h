#pragma once

// One screen's QML, built as the navigator builds it (its state handed in as
// screenState, the application's theme beside it), in a 550 by 450 window on
// the offscreen platform; its state is activated once the window is shown,
// as the navigator does. Its owner deactivates it (or deletes it).
#include "fonts.h"
#include "my_desktop_app.h"
#include "qml_modules.h"
#include "run_task.h"
#include "screen_state.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSet>

#include <cstdio>
#include <cstdlib>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>

namespace scriva::test {

class ScreenWindow {
public:
    enum Mode { OneScreen, NoScreen };  // NoScreen: an empty window, for a navigator to fill

    ScreenWindow(const char* screen, QObject* state, Mode mode = OneScreen)
        : m_window(std::make_unique<QQuickWindow>()), window(*m_window) {
        static const bool registered = [] {
            registerEmbeddedFonts();
            QGuiApplication::setFont(applicationFont());
            return true;
        }();
        (void)registered;
        findScrivaQmlModules(engine);
        window.resize(550, 450);
        if (mode == NoScreen) {
            window.show();
            (void)QTest::qWaitForWindowExposed(&window);
            return;
        }
        QQmlComponent component(&engine, QUrl(QStringLiteral("qrc:/Scriva/Screens/%1.qml").arg(QLatin1String(screen))));
        if (component.isReady()) {
            root.reset(qobject_cast<QQuickItem*>(component.createWithInitialProperties(
                {{QStringLiteral("screenState"), QVariant::fromValue(state)}})));
        }
        if (!root) {
            std::fprintf(stderr, "%s\n", qPrintable(component.errorString()));
            std::abort();  // every check after this would only fail on the missing screen
        }
        window.resize(550, 450);
        if (root) {
            root->setParentItem(window.contentItem());
            root->setSize(QSizeF(550, 450));
        }
        window.show();
        (void)QTest::qWaitForWindowExposed(&window);
        if (auto* screenState = qobject_cast<ScreenState*>(state)) screenState->activate();
    }
    // Qt hands some of a window's clean-up to deleteLater(), which a test
    // that only spins the event loop never reaches: run it here.
    ~ScreenWindow() {
        root.reset();
        m_window.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // An object by name anywhere in the window: in the screen or in a dialog
    // (dialogs are drawn in the window's overlay, outside the screen's items).
    QObject* object(const char* objectName) const {
        QList<QObject*> pending{window.contentItem()->parentItem() ? window.contentItem()->parentItem()
                                                                   : window.contentItem()};
        if (root) pending << root.get();
        QSet<QObject*> seen;
        while (!pending.isEmpty()) {
            QObject* next = pending.takeFirst();
            if (!next || seen.contains(next)) continue;
            seen.insert(next);
            if (next->objectName() == QLatin1String(objectName)) return next;
            pending << next->children();
            if (auto* item = qobject_cast<QQuickItem*>(next)) {
                for (QQuickItem* child : item->childItems()) pending << child;
            }
            // A popup's own item is not among its QObject children.
            if (QVariant popupItem = next->property("contentItem"); popupItem.isValid()) {
                if (auto* content = popupItem.value<QQuickItem*>()) pending << content;
            }
        }
        return nullptr;
    }
    template <typename T = QQuickItem>
    T* find(const char* objectName) const {
        return qobject_cast<T*>(object(objectName));
    }
    bool popupVisible(const char* objectName) const {
        QObject* popup = object(objectName);
        return popup && popup->property("visible").toBool();
    }
    // Centre of an item in window coordinates.
    QPoint centreOf(const QQuickItem* item) const {
        return item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
    }
    void click(const QQuickItem* item) { QTest::mouseClick(&window, Qt::LeftButton, {}, centreOf(item)); }
    void clickAt(QPoint point) { QTest::mouseClick(&window, Qt::LeftButton, {}, point); }
    // Key presses of each character, to the item with the keyboard focus.
    void type(const QString& text) {
        for (const QChar c : text) QTest::keyClick(&window, c.toLatin1());
    }
    QImage grab() { return window.grabWindow(); }

    QQmlEngine engine;
    std::unique_ptr<QQuickWindow> m_window;
    QQuickWindow& window;
    std::unique_ptr<QQuickItem> root;
};

}  // namespace scriva::test
