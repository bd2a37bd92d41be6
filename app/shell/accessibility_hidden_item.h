#pragma once

#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

namespace scriva {

// The wrapper every screen is shown in (QML type AccessibilityHidden). It and
// everything inside it are kept out of the accessibility tree: screen readers
// are given nothing of the application's content. Without a screen it is an
// empty box.
class AccessibilityHiddenItem : public QQuickItem {
    Q_OBJECT
    QML_NAMED_ELEMENT(AccessibilityHidden)
public:
    explicit AccessibilityHiddenItem(QQuickItem* parent = nullptr);

protected:
    void componentComplete() override;
};

// Makes assistive technologies see an AccessibilityHiddenItem, and anything
// inside one, as an invisible node without text or children; the same for
// the dialogs and popups screens open (Qt Quick shows them in the window's
// overlay, outside the wrapper). Once per process.
void installAccessibilityHiding();

}  // namespace scriva
