import QtQuick

// The first screen, as the shell shows it until the screens library provides
// the full one: the logo and the starting notice on a white page.
Rectangle {
    color: "#FFFFFF"

    Column {
        anchors.centerIn: parent
        spacing: 24

        Image {
            id: logo
            anchors.horizontalCenter: parent.horizontalCenter
            source: "qrc:/assets/logo.png"
            width: 120
            height: status === Image.Ready ? width * implicitHeight / implicitWidth : 100
            fillMode: Image.PreserveAspectFit
            sourceSize.width: 240
            visible: status === Image.Ready
        }

        MicrophoneIcon {
            anchors.horizontalCenter: parent.horizontalCenter
            size: 100
            visible: logo.status !== Image.Ready
        }

        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            text: "Scriva is starting..."
            color: "#9E9E9E"
            font.pixelSize: 16
            font.weight: Font.Medium
        }
    }
}
