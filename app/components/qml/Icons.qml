pragma Singleton
import QtQml

// The code points, in the Material Icons font, of the icons the screens and
// dialogs show, by their Material names.
QtObject {
    readonly property int mic: 0xe029
    readonly property int errorOutline: 0xe001
    readonly property int phoneAndroid: 0xe324
    readonly property int checkCircle: 0xe86c
    readonly property int cancel: 0xe5c9
    readonly property int speed: 0xe9e4
    readonly property int flashOn: 0xe3e7
    readonly property int logout: 0xe9ba
    readonly property int lock: 0xe897
    readonly property int checkBox: 0xe834
    readonly property int checkBoxOutlineBlank: 0xe835
}
