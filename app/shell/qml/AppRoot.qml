import QtQuick
import Scriva.Shell 1.0

// The view's root: a white page with the wrapper that every screen is shown in.
Rectangle {
    color: Theme.paper

    AccessibilityHidden {
        objectName: "screenHost"
        anchors.fill: parent
    }
}
