import QtQuick
import Scriva.Components
import Scriva.Screens.State as State

// The login screen: a white card on light grey with the number field and the
// Login button; the information dialog for what went wrong.
Rectangle {
    id: root
    required property State.LoginPage screenState
    color: Theme.loginBackground

    Component.onCompleted: field.input.forceActiveFocus()

    Flickable {
        id: flick
        anchors.fill: parent
        contentWidth: width
        contentHeight: Math.max(height, card.height + 32)
        boundsBehavior: Flickable.StopAtBounds
        clip: true

        Card {
            id: card
            width: Math.min(400, flick.width - 32)
            x: (flick.width - width) / 2
            y: Math.max(16, (flick.contentHeight - height) / 2)

            Column {
                id: form
                width: parent.width - 48
                x: 24
                y: 24
                spacing: 0

                Logo {
                    anchors.horizontalCenter: parent.horizontalCenter
                    logoWidth: 70
                    logoHeight: 70
                    fallbackSize: 60
                }
                Item { width: 1; height: 14 }
                Text {
                    width: parent.width
                    horizontalAlignment: Text.AlignHCenter
                    text: qsTr("Scriva (स्क्रिवा)")
                    color: Theme.brand
                    font.pixelSize: Theme.fontHeadline
                    // Extra bold: Roboto has no 800 face, and the toolkit would fall back to
                    // Bold; the heavier Black (900) is what a browser shows for 800.
                    font.weight: Font.Black
                }
                Item { width: 1; height: 6 }
                Text {
                    width: parent.width
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.Wrap
                    text: qsTr("Enter the same number you used in the 'Dicto' app.")
                    color: Theme.textCaption
                    font.pixelSize: Theme.fontSmall
                }
                Item { width: 1; height: 24 }
                NumberField {
                    id: field
                    objectName: "mobileField"
                    width: parent.width
                    screenState: root.screenState
                }
                Item { width: 1; height: 24 }
                Item {
                    width: parent.width
                    height: 45
                    AppButton {
                        objectName: "loginButton"
                        anchors.fill: parent
                        visible: !root.screenState.busy
                        radius: 10
                        text: qsTr("Login")
                        fillColor: Theme.brand
                        textColor: Theme.textOnBrand
                        fontSize: Theme.fontLarge
                        bold: true
                        letterSpacing: 1.1
                        onClicked: root.screenState.login()
                    }
                    Spinner {
                        objectName: "loginSpinner"
                        anchors.centerIn: parent
                        visible: root.screenState.busy
                        color: Theme.brand
                    }
                }
                Item { width: 1; height: 24 }
            }
            height: form.height + 24
        }
    }

    AppDialog {
        id: information
        objectName: "informationDialog"
        title: qsTr("Information")
        iconCode: Icons.errorOutline
        iconColor: Theme.alertIcon
        message: root.screenState.errorMessage
        messageSize: Theme.fontLarge
        AppButton {
            objectName: "okButton"
            text: qsTr("OK")
            filled: false
            onClicked: information.close()
        }
    }
    Connections {
        target: root.screenState
        function onErrorShown() { information.open() }
    }
}
