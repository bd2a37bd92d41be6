import QtQuick
import Scriva.Components

// A white card with rounded corners, an edge and a soft shadow beneath it,
// drawn with plain rectangles so that it shows under the software renderer.
// The edge is not the face's border but eight pieces of its own around the
// face (four sides, four corners): when its colour changes, as the status
// card's pulse has it do several times a second, the software renderer
// repaints those thin strips alone, not the whole card and all that is on it.
// It looks the same as a border: the corners are quarter discs in the edge's
// colour, with the face, smaller by the edge's width, over their inside.
Item {
    id: root
    property real radius: 16
    property color color: Theme.paper
    // width and color, as a Rectangle's border.
    property alias border: edge
    default property alias content: contentArea.data

    component Edge: QtObject {
        property real width: 1
        property color color: Theme.cardEdge
    }
    Edge { id: edge }
    // As the renderer reckons them: whole pixels; no edge while it is invisible.
    readonly property int cornerRadius: Math.floor(Math.min(width / 2, height / 2, radius))
    readonly property int edgeWidth: edge.color.a > 0 ? Math.round(Math.min(edge.width, width / 2, height / 2)) : 0

    // The inline components know only what they are given (in Qt 6.4 they
    // cannot name the card's ids).
    component Corner: Item {
        id: corner
        property bool atRight
        property bool atBottom
        property int radius
        property color color
        width: radius
        height: radius
        clip: true
        Rectangle {
            x: corner.atRight ? -corner.radius : 0
            y: corner.atBottom ? -corner.radius : 0
            width: 2 * corner.radius
            height: 2 * corner.radius
            radius: corner.radius
            color: corner.color
        }
    }

    Rectangle {  // shadow
        anchors.fill: parent
        anchors.topMargin: 2
        anchors.bottomMargin: -2
        radius: root.radius
        color: Theme.cardShadow
    }
    Corner {
        radius: root.cornerRadius
        color: edge.color
        visible: root.edgeWidth > 0
    }
    Corner {
        atRight: true
        x: root.width - root.cornerRadius
        radius: root.cornerRadius
        color: edge.color
        visible: root.edgeWidth > 0
    }
    Corner {
        atBottom: true
        y: root.height - root.cornerRadius
        radius: root.cornerRadius
        color: edge.color
        visible: root.edgeWidth > 0
    }
    Corner {
        atRight: true
        atBottom: true
        x: root.width - root.cornerRadius
        y: root.height - root.cornerRadius
        radius: root.cornerRadius
        color: edge.color
        visible: root.edgeWidth > 0
    }
    Rectangle {  // top side
        x: root.cornerRadius
        width: root.width - 2 * root.cornerRadius
        height: root.edgeWidth
        visible: root.edgeWidth > 0
        color: edge.color
    }
    Rectangle {  // bottom side
        x: root.cornerRadius
        y: root.height - root.edgeWidth
        width: root.width - 2 * root.cornerRadius
        height: root.edgeWidth
        visible: root.edgeWidth > 0
        color: edge.color
    }
    Rectangle {  // left side
        y: root.cornerRadius
        width: root.edgeWidth
        height: root.height - 2 * root.cornerRadius
        visible: root.edgeWidth > 0
        color: edge.color
    }
    Rectangle {  // right side
        x: root.width - root.edgeWidth
        y: root.cornerRadius
        width: root.edgeWidth
        height: root.height - 2 * root.cornerRadius
        visible: root.edgeWidth > 0
        color: edge.color
    }
    Rectangle {  // face
        x: root.edgeWidth
        y: root.edgeWidth
        width: root.width - 2 * root.edgeWidth
        height: root.height - 2 * root.edgeWidth
        radius: Math.max(0, root.cornerRadius - root.edgeWidth)
        color: root.color
    }
    Item {
        id: contentArea
        anchors.fill: parent
    }
}
