import QtQuick
import Scriva.Components

// The product logo; a green microphone stands in when the image cannot load.
Item {
    id: root
    property url source: "qrc:/assets/logo.png"
    // Height follows the image's proportions unless logoHeight is given.
    property real logoWidth: 120
    property real logoHeight: -1
    property real fallbackSize: 100
    readonly property bool loaded: image.status === Image.Ready
    objectName: "logo"

    width: loaded ? logoWidth : fallbackSize
    height: loaded ? (logoHeight > 0 ? logoHeight : logoWidth * image.implicitHeight / Math.max(1, image.implicitWidth))
                   : fallbackSize

    Image {
        id: image
        anchors.fill: parent
        source: root.source
        fillMode: Image.PreserveAspectFit
        sourceSize.width: 2 * root.logoWidth
        smooth: true
        mipmap: true
        visible: root.loaded
    }
    Icon {
        objectName: "logoFallback"
        anchors.centerIn: parent
        visible: !root.loaded
        code: Icons.mic
        size: root.fallbackSize
        color: Theme.brand
    }
}
