import QtQuick

// A button drawn with plain items, so it looks the same under every scene graph.
// Filled: coloured background with text in textColor; flat: text only.
Rectangle {
    id: root
    property string text
    property bool filled: true
    property color fillColor: "#2E7D32"
    property color textColor: filled ? "#FFFFFF" : fillColor
    property real fontSize: 14
    property bool bold: false
    property real letterSpacing: 0
    property int iconCode: 0
    signal clicked()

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
    MouseArea {
        id: area
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: root.clicked()
    }
}
