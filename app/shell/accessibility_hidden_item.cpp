#include "accessibility_hidden_item.h"

#include <QAccessible>
#include <QAccessibleObject>
#include <QQmlContext>
#include <QQmlProperty>
#include <QQuickWindow>

namespace scriva {

namespace {

// Inside the wrapper, or inside the window's overlay, where Qt Quick puts
// the dialogs and popups that screens open.
bool insideHiddenWrapper(const QQuickItem* item) {
    for (const QQuickItem* p = item; p; p = p->parentItem()) {
        if (qobject_cast<const AccessibilityHiddenItem*>(p) || p->inherits("QQuickOverlay")) return true;
    }
    return false;
}

// An item as assistive technologies are allowed to see it: nothing.
class HiddenItemInterface final : public QAccessibleObject {
public:
    explicit HiddenItemInterface(QQuickItem* item) : QAccessibleObject(item) {}

    QQuickItem* item() const { return static_cast<QQuickItem*>(object()); }

    QWindow* window() const override { return item()->window(); }
    QAccessibleInterface* parent() const override {
        const QQuickItem* self = item();
        QQuickWindow* window = self->window();
        for (QQuickItem* p = self->parentItem(); p; p = p->parentItem()) {
            if (window && p == window->contentItem()) break;
            if (QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(p)) return iface;
        }
        return window ? QAccessible::queryAccessibleInterface(window) : nullptr;
    }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QString text(QAccessible::Text) const override { return {}; }
    QAccessible::Role role() const override { return QAccessible::NoRole; }
    QAccessible::State state() const override {
        QAccessible::State state;
        state.invisible = true;
        return state;
    }
    QRect rect() const override { return {}; }
};

QAccessibleInterface* hidingFactory(const QString&, QObject* object) {
    auto* item = qobject_cast<QQuickItem*>(object);
    if (item && insideHiddenWrapper(item)) return new HiddenItemInterface(item);
    return nullptr;
}

}  // namespace

AccessibilityHiddenItem::AccessibilityHiddenItem(QQuickItem* parent) : QQuickItem(parent) {}

void AccessibilityHiddenItem::componentComplete() {
    QQuickItem::componentComplete();
    // Giving the item its Accessible attached object makes Qt Quick treat it as
    // a node of the tree, so that the tree ends here (the factory above answers
    // for it) instead of going on into the screen inside.
    QQmlProperty attached(this, QStringLiteral("Accessible.ignored"), qmlContext(this));
    if (attached.isValid()) attached.write(false);
}

void installAccessibilityHiding() {
    static const bool installed = [] {
        QAccessible::installFactory(hidingFactory);
        return true;
    }();
    (void)installed;
}

}  // namespace scriva
