import QtQuick
import Scriva.Shell 1.0

// Why the program cannot start. Closing ends the program (exit code 1).
Rectangle {
    id: root
    required property string message
    required property QtObject page
    color: "#FFFFFF"

    AccessibilityHidden {
    anchors.fill: parent

    Column {
        anchors.centerIn: parent
        width: parent.width - 64
        spacing: 16

        Text {
            width: parent.width
            text: "Scriva cannot start"
            color: "#B3261E"
            font.pixelSize: 20
            font.weight: Font.Medium
            horizontalAlignment: Text.AlignHCenter
        }
        Text {
            width: parent.width
            text: root.message
            color: "#424242"
            font.pixelSize: 14
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignHCenter
        }
        Rectangle {
            anchors.horizontalCenter: parent.horizontalCenter
            width: 120; height: 40
            radius: 20
            color: closeArea.pressed ? "#1B5E20" : "#2E7D32"
            Text {
                anchors.centerIn: parent
                text: "Close"
                color: "#FFFFFF"
                font.pixelSize: 14
                font.weight: Font.Medium
            }
            MouseArea {
                id: closeArea
                anchors.fill: parent
                onClicked: root.page.close()
            }
        }
    }
}
}
