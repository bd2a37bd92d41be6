import QtQuick

// A glyph of the embedded Material Icons font, by code point.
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
    // Code points of the icons the screens use.
    readonly property int mic: 0xe029
    readonly property int errorOutline: 0xe001
    readonly property int phoneAndroid: 0xe324
    readonly property int checkCircle: 0xe86c
    readonly property int cancel: 0xe5c9
    readonly property int speed: 0xe9e4
    readonly property int flashOn: 0xe3e7
    readonly property int logout: 0xe9ba
}
