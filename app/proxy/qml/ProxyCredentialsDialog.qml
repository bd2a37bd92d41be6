import QtQuick
import Scriva.Components
import Scriva.Proxy

// The proxy server's question: its user name and password, and whether to
// keep them in the system's credential store. Opens when credentials (a
// ProxyCredentials) wants them; Cancel and Escape decline.
AppDialog {
    id: root
    required property ProxyCredentials credentials

    objectName: "proxyCredentialsDialog"
    title: qsTr("Proxy server")
    iconCode: Icons.lock
    iconColor: Theme.brand
    message: qsTr("The proxy server at %1 asks for a user name and password.").arg(credentials.proxyAddress)
    dismissable: false

    function accept() {
        if (userInput.text.length === 0) {
            userInput.forceActiveFocus();
            return;
        }
        const user = userInput.text;
        const password = passwordInput.text;
        const keep = remember.checked;
        passwordInput.clear();
        close();
        credentials.provide(user, password, keep);
    }
    function cancel() {
        passwordInput.clear();
        close();
        credentials.decline();
    }

    onOpened: (credentials.userName.length > 0 ? passwordInput : userInput).forceActiveFocus(Qt.TabFocusReason)

    // Asks with what the credentials know (a refused user name, whether they were kept).
    function ask() {
        userInput.text = root.credentials.userName;
        passwordInput.clear();
        remember.checked = root.credentials.remembered;
        root.open();
    }

    Connections {
        target: root.credentials
        function onCredentialsWanted() { root.ask() }
    }

    // An outlined text field with its label on the outline, as the login
    // screen's number field.
    component OutlinedField: Item {
        id: field
        property string label
        property alias input: textInput
        property alias echoMode: textInput.echoMode
        property alias passwordCharacter: textInput.passwordCharacter
        property alias inputMethodHints: textInput.inputMethodHints
        signal accepted()
        signal cancelled()
        width: parent ? parent.width : 0
        implicitHeight: 52

        Rectangle {
            id: outline
            anchors.fill: parent
            anchors.topMargin: 6
            radius: 8
            color: "transparent"
            border.width: textInput.activeFocus ? 2 : 1
            border.color: textInput.activeFocus ? Theme.brand : Theme.fieldOutline
        }
        Rectangle {
            x: 12
            y: outline.y - height / 2
            width: labelText.implicitWidth + 8
            height: labelText.implicitHeight
            color: Theme.paper
            Text {
                id: labelText
                anchors.centerIn: parent
                text: field.label
                font.pixelSize: Theme.fontCaption
                color: textInput.activeFocus ? Theme.brand : Theme.textBody
            }
        }
        TextInput {
            id: textInput
            anchors.left: outline.left
            anchors.right: outline.right
            anchors.leftMargin: 16
            anchors.rightMargin: 16
            anchors.verticalCenter: outline.verticalCenter
            font.pixelSize: Theme.fontLarge
            color: Theme.textTitle
            selectByMouse: true
            selectionColor: Theme.selection
            activeFocusOnTab: true
            clip: true
            Accessible.role: Accessible.EditableText
            Accessible.name: field.label
            Keys.onReturnPressed: field.accepted()
            Keys.onEnterPressed: field.accepted()
            Keys.onEscapePressed: field.cancelled()
        }
        MouseArea {
            anchors.fill: parent
            acceptedButtons: Qt.NoButton
            cursorShape: Qt.IBeamCursor
        }
    }

    fields: [
        Text {
            objectName: "proxyRefused"
            visible: root.credentials.refused
            width: parent ? parent.width : 0
            text: qsTr("The proxy server did not accept that user name and password.")
            font.pixelSize: Theme.fontSmall
            color: Theme.danger
            wrapMode: Text.Wrap
        },
        Item { width: 1; height: 2 },
        OutlinedField {
            id: user
            objectName: "proxyUser"
            label: qsTr("User name")
            onAccepted: root.accept()
            onCancelled: root.cancel()
            inputMethodHints: Qt.ImhNoAutoUppercase | Qt.ImhNoPredictiveText
        },
        OutlinedField {
            id: password
            objectName: "proxyPassword"
            label: qsTr("Password")
            onAccepted: root.accept()
            onCancelled: root.cancel()
            echoMode: TextInput.Password
            passwordCharacter: "\u2022"
            inputMethodHints: Qt.ImhSensitiveData | Qt.ImhNoPredictiveText | Qt.ImhHiddenText
        },
        Item {
            id: remember
            objectName: "proxyRemember"
            property bool checked: false
            width: parent ? parent.width : 0
            height: Math.max(box.height, rememberText.implicitHeight)
            activeFocusOnTab: true
            Accessible.role: Accessible.CheckBox
            Accessible.name: rememberText.text
            Accessible.checkable: true
            Accessible.checked: checked
            Accessible.onToggleAction: checked = !checked
            Accessible.onPressAction: checked = !checked
            Keys.onSpacePressed: checked = !checked
            Keys.onReturnPressed: root.accept()
            Keys.onEnterPressed: root.accept()
            Keys.onEscapePressed: root.cancel()

            Icon {
                id: box
                x: -3  // the glyph's own margin, so the box lines up with the fields
                code: remember.checked ? Icons.checkBox : Icons.checkBoxOutlineBlank
                color: remember.checked ? Theme.brand : Theme.fieldOutline
                anchors.verticalCenter: parent.verticalCenter
            }
            Text {
                id: rememberText
                anchors.left: box.right
                anchors.leftMargin: 6
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                text: qsTr("Remember them on this computer")
                font.pixelSize: Theme.fontBody
                color: Theme.textBody
                wrapMode: Text.Wrap
            }
            Rectangle {
                objectName: "focusRing"
                visible: remember.activeFocus
                anchors.fill: parent
                anchors.margins: -3
                radius: 6
                color: "transparent"
                border.width: 2
                border.color: Theme.focusRing
            }
            MouseArea {
                anchors.fill: parent
                cursorShape: Qt.PointingHandCursor
                onClicked: remember.checked = !remember.checked
            }
        }
    ]
    readonly property alias userInput: user.input
    readonly property alias passwordInput: password.input

    AppButton {
        objectName: "proxyCancelButton"
        text: qsTr("Cancel")
        filled: false
        onClicked: root.cancel()
    }
    AppButton {
        objectName: "proxyOkButton"
        text: qsTr("OK")
        filled: false
        enabled: user.input.text.length > 0
        opacity: enabled ? 1 : 0.38
        onClicked: root.accept()
    }
}
