import QtQuick

// A glyph of the embedded Material Icons font, by code point: one of the
// names of Icons (code: Icons.logout).
Text {
    property int code: 0
    property real size: 24
    text: String.fromCodePoint(code)
    font.family: "Material Icons"
    font.pixelSize: size
    width: size
    height: size
    horizontalAlignment: Text.AlignHCenter
    verticalAlignment: Text.AlignVCenter
}
