import QtQuick

// A plain microphone in the product's green, for when the logo cannot load.
Item {
    property real size: 24
    property color color: "#2E7D32"
    width: size
    height: size

    Rectangle {  // capsule
        x: parent.size * 0.375; y: parent.size * 0.125
        width: parent.size * 0.25; height: parent.size * 0.45
        radius: width / 2
        color: parent.color
    }
    Rectangle {  // stem
        x: parent.size * 0.47; y: parent.size * 0.66
        width: parent.size * 0.06; height: parent.size * 0.16
        color: parent.color
    }
    Rectangle {  // foot
        x: parent.size * 0.34; y: parent.size * 0.8
        width: parent.size * 0.32; height: parent.size * 0.06
        radius: height / 2
        color: parent.color
    }
}
