import QtQuick

// A white card with rounded corners and a soft edge beneath it, drawn with
// plain rectangles so that it shows under the software renderer.
Item {
    id: root
    property real radius: 16
    property color color: "#FFFFFF"
    property alias border: face.border
    default property alias content: face.data

    Rectangle {  // shadow
        anchors.fill: parent
        anchors.topMargin: 2
        anchors.bottomMargin: -2
        radius: root.radius
        color: "#14000000"
    }
    Rectangle {
        id: face
        anchors.fill: parent
        radius: root.radius
        color: root.color
        border.color: "#0F000000"
    }
}
