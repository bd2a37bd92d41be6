import QtQuick
import Scriva.Components

// A turning arc. It turns only while the window can be seen: under the
// software renderer a running animation costs a good part of a core.
Item {
    id: root
    property color color: Theme.brand
    property real size: 36
    property real lineWidth: 4
    readonly property bool turning: visible && Window.window !== null
                                    && Window.visibility !== Window.Hidden
                                    && Window.visibility !== Window.Minimized
    width: size
    height: size

    Canvas {
        id: arc
        anchors.fill: parent
        onPaint: {
            const ctx = getContext("2d");
            ctx.reset();
            ctx.strokeStyle = root.color;
            ctx.lineWidth = root.lineWidth;
            ctx.lineCap = "round";
            ctx.beginPath();
            ctx.arc(width / 2, height / 2, (Math.min(width, height) - root.lineWidth) / 2, 0, 1.5 * Math.PI);
            ctx.stroke();
        }
        NumberAnimation on rotation {
            from: 0
            to: 360
            duration: 1100
            loops: Animation.Infinite
            running: root.turning
        }
    }
}
