import QtQuick
import Scriva.Components
import QtQuick.Templates as T

// A slider drawn with plain items: a track, its filled part up to the thumb, and the thumb.
T.Slider {
    id: root
    property color accent: Theme.brand

    implicitWidth: 200
    implicitHeight: 28
    padding: 10
    snapMode: T.Slider.SnapAlways

    background: Item {
        x: root.leftPadding
        y: root.topPadding + root.availableHeight / 2 - height / 2
        width: root.availableWidth
        height: 4
        Rectangle {
            anchors.fill: parent
            radius: 2
            color: Theme.sliderTrack
        }
        Rectangle {
            width: root.visualPosition * parent.width
            height: parent.height
            radius: 2
            color: root.accent
        }
    }

    handle: Rectangle {
        x: root.leftPadding + root.visualPosition * (root.availableWidth - width)
        y: root.topPadding + root.availableHeight / 2 - height / 2
        width: 18
        height: 18
        radius: 9
        color: root.pressed ? Qt.darker(root.accent, 1.2) : root.accent
        border.color: Theme.paper
        border.width: 2
    }
}
