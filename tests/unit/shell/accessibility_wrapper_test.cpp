// The screen wrapper hides what it holds from assistive technologies, and so
// does a dialog a screen opens (Qt Quick shows it outside the wrapper, in the
// window's overlay); content outside both stays visible to them.
#include "accessibility_hidden_item.h"
#include "qml_modules.h"
#include "run_task.h"

#include <QAccessible>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQmlProperty>
#include <QQuickItem>
#include <QQuickWindow>

#include <gtest/gtest.h>

#include <memory>

namespace scriva {
namespace {

// Collects names depth first, as an assistive technology would walk the tree. A null interface
// yields nothing, and the depth limit of 64 ends the walk if the tree should loop.
QStringList accessibleTexts(QAccessibleInterface* iface, int depth = 0) {
    QStringList texts;
    if (!iface || depth > 64) return texts;
    texts << iface->text(QAccessible::Name);
    for (int i = 0; i < iface->childCount(); ++i) texts << accessibleTexts(iface->child(i), depth + 1);
    return texts;
}

// Qt Quick names texts only while a screen reader is attached; do what it does then.
void nameTextsAsAScreenReaderWouldSee(QQuickItem* root) {
    // The list serves as a stack. It follows visual children, not QObject children, which is how
    // it reaches a dialog's content in the window's overlay.
    QList<QQuickItem*> pending{root};
    while (!pending.isEmpty()) {
        QQuickItem* item = pending.takeLast();
        pending << item->childItems();
        const QString text = item->property("text").toString();
        // Items made in C++ have no QML context. Without one the attached "Accessible" properties
        // cannot be looked up, so such items are passed over.
        if (QQmlContext* context = qmlContext(item); context && !text.isEmpty()) {
            QQmlProperty(item, QStringLiteral("Accessible.role"), context).write(QAccessible::StaticText);
            QQmlProperty(item, QStringLiteral("Accessible.name"), context).write(text);
        }
    }
}

TEST(AccessibilityWrapperTest, HidesTheScreenAndItsDialogsButNothingElse) {
    installAccessibilityHiding();
    QQmlEngine engine;
    findScrivaQmlModules(engine);
    QQmlComponent component(&engine);
    component.setData(R"(
        import QtQuick
        import QtQuick.Controls
        import Scriva.Shell
        Item {
            width: 300; height: 200
            property alias dialog: dialog
            Text { text: "outside" }
            AccessibilityHidden {
                anchors.fill: parent
                Text { text: "screen text" }
                Popup { id: dialog; Text { text: "dialog text" } }
            }
        })",
                      QUrl::fromLocalFile(QStringLiteral("/scriva-test/Wrapper.qml")));
    std::unique_ptr<QObject> root(component.create());
    ASSERT_TRUE(root) << component.errorString().toStdString();
    QQuickWindow window;
    window.resize(300, 200);
    auto* item = qobject_cast<QQuickItem*>(root.get());
    // This sets the visual parent only; the unique_ptr still owns the item. The window is declared
    // later and so is destroyed first.
    item->setParentItem(window.contentItem());
    window.show();
    // The popup is opened by method name, which needs no C++ header for its type.
    QMetaObject::invokeMethod(root->property("dialog").value<QObject*>(), "open");
    ASSERT_TRUE(test::spinUntil([&] { return root->property("dialog").value<QObject*>()->property("visible").toBool(); }));

    // The naming waits until the dialog is open, because its text joins the window's item tree
    // only then.
    nameTextsAsAScreenReaderWouldSee(window.contentItem());
    const QStringList texts = accessibleTexts(QAccessible::queryAccessibleInterface(&window));
    // This is the control: if "outside" were not found, the naming or the walk would have failed
    // and the two absences below would prove nothing.
    EXPECT_TRUE(texts.contains(QStringLiteral("outside"))) << texts.join(", ").toStdString();
    EXPECT_FALSE(texts.contains(QStringLiteral("screen text"))) << texts.join(", ").toStdString();
    EXPECT_FALSE(texts.contains(QStringLiteral("dialog text"))) << texts.join(", ").toStdString();
}

}  // namespace
}  // namespace scriva
