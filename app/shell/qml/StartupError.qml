import QtQuick
import Scriva.Shell
import Scriva.Components

// Why the program cannot start. Closing ends the program (exit code 1).
Rectangle {
    id: root
    required property string message
    required property StartupErrorPage page
    color: Theme.paper

    AccessibilityHidden {
    anchors.fill: parent

    Column {
        anchors.centerIn: parent
        width: parent.width - 64
        spacing: 16

        Text {
            width: parent.width
            text: qsTr("Scriva cannot start")
            color: Theme.startupErrorTitle
            font.pixelSize: Theme.fontTitle
            font.weight: Font.Medium
            horizontalAlignment: Text.AlignHCenter
        }
        Text {
            width: parent.width
            text: root.message
            color: Theme.textSecondary
            font.pixelSize: Theme.fontBody
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignHCenter
        }
        Rectangle {
            anchors.horizontalCenter: parent.horizontalCenter
            width: 120; height: 40
            radius: 20
            color: closeArea.pressed ? Theme.brandPressed : Theme.brand
            Text {
                anchors.centerIn: parent
                text: qsTr("Close")
                color: Theme.textOnBrand
                font.pixelSize: Theme.fontBody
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
