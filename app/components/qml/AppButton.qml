import QtQuick
import Scriva.Components

// A button drawn with plain items, so it looks the same under every scene graph.
// Filled: coloured background with text in textColor; flat: text only.
// Tab reaches it; Enter or Space presses it while it has the focus, which a
// ring around it shows; screen readers see a button named by its text.
Rectangle {
    id: root
    property string text
    property bool filled: true
    property color fillColor: Theme.brand
    property color textColor: filled ? Theme.textOnBrand : fillColor
    property real fontSize: Theme.fontBody
    property bool bold: false
    property real letterSpacing: 0
    property int iconCode: 0
    signal clicked()

    activeFocusOnTab: visible && enabled
    Accessible.role: Accessible.Button
    Accessible.name: text
    Accessible.focusable: true
    Accessible.onPressAction: root.clicked()
    Keys.onPressed: event => {
        if (event.key === Qt.Key_Return || event.key === Qt.Key_Enter || event.key === Qt.Key_Space) {
            event.accepted = true;
            root.clicked();
        }
    }

    implicitWidth: Math.max(64, content.implicitWidth + 32)
    implicitHeight: 40
    radius: height / 2
    color: filled ? (area.pressed ? Qt.darker(fillColor, 1.2) : fillColor)
                  : (area.pressed ? Qt.rgba(fillColor.r, fillColor.g, fillColor.b, 0.12)
                                  : area.containsMouse ? Qt.rgba(fillColor.r, fillColor.g, fillColor.b, 0.06)
                                                       : "transparent")

    Row {
        id: content
        anchors.centerIn: parent
        spacing: 6
        Icon {
            visible: root.iconCode !== 0
            code: root.iconCode
            size: root.fontSize + 4
            color: root.textColor
            anchors.verticalCenter: parent.verticalCenter
        }
        Text {
            text: root.text
            color: root.textColor
            font.pixelSize: root.fontSize
            font.bold: root.bold
            font.weight: root.bold ? Font.Bold : Font.Medium
            font.letterSpacing: root.letterSpacing
            anchors.verticalCenter: parent.verticalCenter
        }
    }
    // The focus ring, just outside the button.
    Rectangle {
        objectName: "focusRing"
        visible: root.activeFocus
        anchors.fill: parent
        anchors.margins: -3
        radius: root.radius + 3
        color: "transparent"
        border.width: 2
        border.color: Theme.focusRing
    }
    MouseArea {
        id: area
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: root.clicked()
    }
}
