// The application, loaded through the real runtime from bin/data/app.so,
// offers assistive technologies nothing of its screen.
//
// Qt Quick exposes text and images only while a screen reader is attached,
// which needs an AT-SPI session here. Instead the test gives every text and
// image the Accessible name and role Qt Quick would give them then, and checks
// that the tree still holds none of them.
#include "native_plugins.h"
#include "qt_ui_runtime.h"
#include "run_task.h"

#include <QAccessible>
#include <QFile>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlProperty>
#include <QQuickItem>
#include <QQuickView>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace scriva::test {
namespace {

struct Node {
    QAccessible::Role role;
    QString texts;
};

void collect(QAccessibleInterface* iface, QList<Node>& nodes, int depth = 0) {
    if (!iface || depth > 64) return;
    nodes << Node{iface->role(), iface->text(QAccessible::Name) + QLatin1Char('|') +
                                     iface->text(QAccessible::Value) + QLatin1Char('|') +
                                     iface->text(QAccessible::Description)};
    for (int i = 0; i < iface->childCount(); ++i) collect(iface->child(i), nodes, depth + 1);
}

QList<Node> accessibilityTree(QWindow& window) {
    QList<Node> nodes;
    collect(QAccessible::queryAccessibleInterface(&window), nodes);
    return nodes;
}

bool anyNodeSays(const QList<Node>& nodes, const QString& text) {
    return std::any_of(nodes.begin(), nodes.end(), [&](const Node& n) { return n.texts.contains(text); });
}

QList<QQuickItem*> allItems(QQuickItem* root) {
    QList<QQuickItem*> items, pending{root};
    while (!pending.isEmpty()) {
        QQuickItem* item = pending.takeLast();
        if (!item) continue;
        items << item;
        pending << item->childItems();
    }
    return items;
}

// What Qt Quick does for texts and images when a screen reader attaches.
void exposeAsAScreenReaderWouldSee(QQuickItem* root) {
    for (QQuickItem* item : allItems(root)) {
        QQmlContext* context = qmlContext(item);
        const QString text = item->property("text").toString();
        const bool image = item->inherits("QQuickImage");
        if (!context || (text.isEmpty() && !image)) continue;
        QQmlProperty(item, QStringLiteral("Accessible.role"), context)
            .write(image ? QAccessible::Graphic : QAccessible::StaticText);
        QQmlProperty(item, QStringLiteral("Accessible.name"), context)
            .write(image ? QStringLiteral("logo") : text);
    }
}

bool itemTreeHasText(QQuickItem* item, const QString& text) {
    if (!item) return false;
    if (item->property("text").toString() == text) return true;
    const auto children = item->childItems();
    return std::any_of(children.begin(), children.end(), [&](QQuickItem* c) { return itemTreeHasText(c, text); });
}

// Without a wrapper, the same kind of screen content is in the tree: the
// walk below would see it.
TEST(AccessibilityTest, ContentOutsideTheWrapperIsInTheTree) {
    QQuickView view;
    QQmlComponent component(view.engine());
    component.setData("import QtQuick\nRectangle { width: 200; height: 100; Text { text: \"canary\" } }", {});
    view.setContent({}, &component, component.create());
    view.show();
    ASSERT_TRUE(spinUntil([&] { return view.isExposed(); }));
    exposeAsAScreenReaderWouldSee(view.rootObject());
    EXPECT_TRUE(anyNodeSays(accessibilityTree(view), QStringLiteral("canary")));
}

TEST(AccessibilityTest, TheSplashScreenIsNotInTheTree) {
    QTemporaryDir dir;
    const QString config = dir.filePath(QStringLiteral("scriva.json"));
    QFile file(config);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(R"({"apiKey": "k", "appId": "1:2:web:3", "messagingSenderId": "12", "projectId": "p",
                   "databaseURL": "http://127.0.0.1:9"})");
    file.close();

    runtime::ProjectSettings settings;
    settings.assetsPath = "data/assets";
    settings.icuDataPath = "data/icudtl.dat";
    settings.appLibraryPath = "data/app.so";
    settings.entrypointArguments = {"--config", config.toStdString()};
    std::unique_ptr<runtime::ViewController> controller =
        runtime::uiRuntime().createViewController(1280, 720, settings);
    auto* qtController = static_cast<runtime::QtViewController*>(controller.get());
    ASSERT_NE(qtController->qtEngine(), nullptr);
    RegisterNativePlugins(*controller->engine());
    QQuickView& view = qtController->qtView()->quickView();
    view.show();

    const QString notice = QStringLiteral("Scriva is starting...");
    ASSERT_TRUE(spinUntil([&] { return itemTreeHasText(view.rootObject(), notice); }));
    ASSERT_TRUE(spinUntil([&] { return view.isExposed(); }));
    exposeAsAScreenReaderWouldSee(view.rootObject());

    const QList<Node> nodes = accessibilityTree(view);
    ASSERT_FALSE(nodes.isEmpty());  // the window itself
    EXPECT_FALSE(anyNodeSays(nodes, notice));
    for (const Node& node : nodes) {
        EXPECT_NE(node.role, QAccessible::StaticText) << node.texts.toStdString();
        EXPECT_NE(node.role, QAccessible::Graphic) << node.texts.toStdString();
    }
    // Asked about an item inside the screen directly (as an event would name
    // it), the answer is just as empty.
    for (QQuickItem* item : allItems(view.rootObject())) {
        if (item->property("text").toString() != notice) continue;
        QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(item);
        ASSERT_NE(iface, nullptr);
        EXPECT_TRUE(iface->text(QAccessible::Name).isEmpty());
        EXPECT_TRUE(iface->state().invisible);
    }
    controller.reset();
}

}  // namespace
}  // namespace scriva::test
