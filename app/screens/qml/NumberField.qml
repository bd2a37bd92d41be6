import QtQuick
import Scriva.Components
import Scriva.Screens.State as State

// The outlined "Mobile Number" field with the fixed "+91 " prefix. It keeps
// what the login state keeps of each edit (digits only, at most ten); Enter
// does nothing.
Item {
    id: root
    required property State.LoginPage screenState
    readonly property alias input: input
    implicitHeight: 56

    Rectangle {
        id: outline
        anchors.fill: parent
        anchors.topMargin: 6
        radius: 8
        color: "transparent"
        border.width: input.activeFocus ? 2 : 1
        border.color: input.activeFocus ? Theme.brand : Theme.fieldOutline
    }
    // The label sits on the outline, over a white gap.
    Rectangle {
        x: 12
        y: outline.y - height / 2
        width: label.implicitWidth + 8
        height: label.implicitHeight
        color: Theme.paper
        Text {
            id: label
            anchors.centerIn: parent
            text: qsTr("Mobile Number")
            font.pixelSize: Theme.fontCaption
            color: input.activeFocus ? Theme.brand : Theme.textBody
        }
    }
    Row {
        anchors.left: outline.left
        anchors.right: outline.right
        anchors.leftMargin: 16
        anchors.rightMargin: 16
        anchors.verticalCenter: outline.verticalCenter
        Text {
            id: prefix
            text: "+91 "
            font.pixelSize: Theme.fontLarge
            font.bold: true
            color: Theme.textTitle
        }
        TextInput {
            id: input
            objectName: "mobileInput"
            width: parent.width - prefix.width
            font.pixelSize: Theme.fontLarge
            color: Theme.textTitle
            selectByMouse: true
            selectionColor: Theme.selection
            inputMethodHints: Qt.ImhDigitsOnly
            focus: true
            activeFocusOnTab: true
            Accessible.role: Accessible.EditableText
            Accessible.name: qsTr("Mobile Number")
            clip: true
            // Typed or pasted, the text goes through the state's filter; the
            // cursor stays after what the user put in.
            onTextEdited: {
                const before = text;
                const cursor = cursorPosition;
                root.screenState.mobileNumber = before;  // the Connections below puts back what it keeps
                if (text !== before)
                    cursorPosition = Math.max(0, Math.min(text.length, cursor - (before.length - text.length)));
            }
            Component.onCompleted: text = root.screenState.mobileNumber
        }
    }
    MouseArea {
        anchors.fill: parent
        acceptedButtons: Qt.NoButton
        cursorShape: Qt.IBeamCursor
    }
    Connections {
        target: root.screenState
        function onMobileNumberChanged() {
            if (input.text !== root.screenState.mobileNumber) input.text = root.screenState.mobileNumber;
        }
    }
}
