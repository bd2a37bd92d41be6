import QtQuick
import Scriva.Screens
import Scriva.Components
import Scriva.Screens.State as State

// The home screen: the status card (header, ID and status, QR code and
// pairing notices, typing speed) and below it the logout button.
Rectangle {
    id: root
    required property State.HomePageState screenState
    color: Theme.homeBackground

    // The pulse stops while nobody can see it.
    Binding {
        target: root.screenState
        property: "windowShown"
        value: root.Window.window !== null && root.Window.visibility !== Window.Hidden
               && root.Window.visibility !== Window.Minimized
    }

    Flickable {
        id: flick
        anchors.fill: parent
        contentWidth: width
        contentHeight: page.height + 24
        boundsBehavior: Flickable.StopAtBounds
        clip: true

        Column {
            id: page
            x: 12
            y: 12
            width: flick.width - 24
            spacing: 8

            Card {
                id: card
                objectName: "statusCard"
                width: parent.width
                height: cardContent.height + 28
                radius: 16
                // The connection indicator: pulsing green while connected, steady red otherwise.
                border.width: 3
                border.color: root.screenState.isConnected
                              ? Qt.rgba(Theme.connected.r, Theme.connected.g, Theme.connected.b,
                                        0.3 + 0.7 * root.screenState.blinkValue)
                              : Theme.danger

                Column {
                    id: cardContent
                    x: 14
                    y: 14
                    width: card.width - 28
                    spacing: 10

                    Row {  // header
                        anchors.horizontalCenter: parent.horizontalCenter
                        spacing: 12
                        Logo {
                            anchors.verticalCenter: parent.verticalCenter
                            logoWidth: 50
                            logoHeight: 50
                            fallbackSize: 50
                        }
                        Column {
                            anchors.verticalCenter: parent.verticalCenter
                            Text {
                                text: qsTr("Scriva (स्क्रिवा)")
                                color: Theme.brand
                                font.pixelSize: Theme.fontHeadline
                                // Extra bold: Roboto has no 800 face, and the toolkit would fall back to
                                // Bold; the heavier Black (900) is what a browser shows for 800.
                                font.weight: Font.Black
                            }
                            Text {
                                text: qsTr("Tarvena Solutions Pvt. Ltd.")
                                color: Theme.textCaption
                                font.pixelSize: Theme.fontCaption
                                font.letterSpacing: 1.2
                            }
                        }
                    }

                    Rectangle {  // divider
                        width: parent.width
                        height: 1
                        color: Theme.divider
                    }

                    Rectangle {  // ID and status
                        width: parent.width
                        height: 38
                        radius: 10
                        color: Theme.idPanel
                        Row {
                            anchors.left: parent.left
                            anchors.leftMargin: 10
                            anchors.verticalCenter: parent.verticalCenter
                            spacing: 6
                            Icon {
                                code: Icons.phoneAndroid
                                size: 20
                                color: Theme.textMuted
                                anchors.verticalCenter: parent.verticalCenter
                            }
                            Text {
                                objectName: "idLine"
                                text: Catalogue.text("id") + ": " + root.screenState.mobileNumber
                                font.pixelSize: Theme.fontBody
                                font.bold: true
                                color: Theme.textStrong
                                anchors.verticalCenter: parent.verticalCenter
                            }
                        }
                        Row {
                            anchors.right: parent.right
                            anchors.rightMargin: 10
                            anchors.verticalCenter: parent.verticalCenter
                            spacing: 6
                            Icon {
                                objectName: "statusIcon"
                                code: root.screenState.isConnected ? Icons.checkCircle : Icons.cancel
                                size: 20
                                color: root.screenState.isConnected ? Theme.connected : Theme.danger
                                anchors.verticalCenter: parent.verticalCenter
                            }
                            Text {
                                objectName: "statusText"
                                text: root.screenState.statusText
                                font.pixelSize: Theme.fontBody
                                font.bold: true
                                color: root.screenState.isConnected ? Theme.connected : Theme.danger
                                anchors.verticalCenter: parent.verticalCenter
                            }
                        }
                    }

                    Row {  // pairing: QR code, OR, the notices
                        id: pairing
                        width: parent.width
                        spacing: 10
                        Rectangle {
                            id: qrTile
                            width: 108
                            height: 108
                            radius: 10
                            color: Theme.paper
                            border.color: Theme.divider
                            anchors.verticalCenter: parent.verticalCenter
                            QrCode {
                                objectName: "qrCode"
                                anchors.centerIn: parent
                                width: 100
                                height: 100
                                text: root.screenState.mobileNumber
                                Accessible.role: Accessible.Graphic
                                Accessible.name: qsTr("qr code")
                            }
                        }
                        Column {  // separator
                            width: 24
                            height: 100
                            anchors.verticalCenter: parent.verticalCenter
                            spacing: 4
                            Rectangle {
                                anchors.horizontalCenter: parent.horizontalCenter
                                width: 1
                                height: (100 - orText.height - 8) / 2
                                color: Theme.separator
                            }
                            Text {
                                id: orText
                                anchors.horizontalCenter: parent.horizontalCenter
                                text: qsTr("OR")
                                color: Theme.textFaint
                                font.pixelSize: Theme.fontSmall
                                font.bold: true
                            }
                            Rectangle {
                                anchors.horizontalCenter: parent.horizontalCenter
                                width: 1
                                height: (100 - orText.height - 8) / 2
                                color: Theme.separator
                            }
                        }
                        Column {
                            width: pairing.width - qrTile.width - 24 - 2 * pairing.spacing
                            anchors.verticalCenter: parent.verticalCenter
                            spacing: 8
                            Rectangle {
                                objectName: "autoConnectBox"
                                width: parent.width
                                height: autoText.implicitHeight + 16
                                radius: 8
                                color: Theme.successContainer
                                border.color: Theme.successOutline
                                Text {
                                    id: autoText
                                    anchors.centerIn: parent
                                    width: parent.width - 16
                                    horizontalAlignment: Text.AlignHCenter
                                    text: qsTr("Auto Connect is On")
                                    color: Theme.brand
                                    font.pixelSize: Theme.fontBody
                                    font.bold: true
                                }
                            }
                            Rectangle {
                                // The status detail, or in its place, in the notice's
                                // colours, what holds texts back (the state decides).
                                objectName: "detailBox"
                                readonly property bool notice: root.screenState.detailIsNotice
                                visible: root.screenState.detailText !== ""
                                width: parent.width
                                height: detailText.implicitHeight + 16
                                radius: 8
                                color: notice ? Theme.noticeContainer : Theme.infoContainer
                                border.color: notice ? Theme.noticeOutline : Theme.infoOutline
                                Text {
                                    id: detailText
                                    objectName: "detailText"
                                    anchors.centerIn: parent
                                    width: parent.width - 16
                                    horizontalAlignment: Text.AlignHCenter
                                    wrapMode: Text.Wrap
                                    text: root.screenState.detailText
                                    color: parent.notice ? Theme.noticeText : Theme.infoText
                                    font.pixelSize: Theme.fontSmall
                                }
                            }
                        }
                    }

                    Rectangle {  // why nothing can be typed here (Wayland, no XTest)
                        objectName: "typingUnavailableBox"
                        visible: root.screenState.typingUnavailableTitle !== ""
                        width: parent.width
                        height: visible ? unavailable.height + 16 : 0
                        radius: 8
                        color: Theme.noticeContainer
                        border.color: Theme.noticeOutline
                        Column {
                            id: unavailable
                            x: 10
                            y: 8
                            width: parent.width - 20
                            spacing: 4
                            Text {
                                objectName: "typingUnavailableTitle"
                                width: parent.width
                                text: root.screenState.typingUnavailableTitle
                                color: Theme.noticeText
                                font.pixelSize: Theme.fontSmall
                                font.bold: true
                                wrapMode: Text.Wrap
                            }
                            Text {
                                objectName: "typingUnavailableText"
                                width: parent.width
                                text: root.screenState.typingUnavailableText
                                color: Theme.noticeBody
                                font.pixelSize: Theme.fontCaption
                                wrapMode: Text.Wrap
                            }
                        }
                    }

                    Rectangle {  // typing speed
                        width: parent.width
                        height: speedColumn.height + 16
                        radius: 10
                        color: Theme.panel
                        border.color: Theme.divider
                        Column {
                            id: speedColumn
                            x: 12
                            y: 8
                            width: parent.width - 24
                            spacing: 2
                            Text {
                                text: Catalogue.text("typing_speed")
                                font.pixelSize: Theme.fontSmall
                                font.bold: true
                                color: Theme.textSecondary
                            }
                            Row {
                                width: parent.width
                                spacing: 6
                                // Pasted texts go in at once: the speed has nothing to set.
                                enabled: !root.screenState.pasting
                                opacity: enabled ? 1.0 : 0.4
                                Text {
                                    id: slowText
                                    text: Catalogue.text("slow")
                                    font.pixelSize: Theme.fontCaption
                                    color: Theme.textMuted
                                    anchors.verticalCenter: parent.verticalCenter
                                }
                                Icon {
                                    id: slowIcon
                                    code: Icons.speed
                                    size: 18
                                    color: Theme.textCaption
                                    anchors.verticalCenter: parent.verticalCenter
                                }
                                SpeedSlider {
                                    id: slider
                                    objectName: "speedSlider"
                                    width: parent.width - slowText.width - slowIcon.width - fastIcon.width
                                           - fastText.width - 4 * parent.spacing
                                    anchors.verticalCenter: parent.verticalCenter
                                    from: root.screenState.speedSliderFrom
                                    to: root.screenState.speedSliderTo
                                    stepSize: 1
                                    focusPolicy: Qt.NoFocus
                                    value: root.screenState.speedSliderValue
                                    accent: Theme.brand
                                    // Each move sets the speed; letting go stores it.
                                    onMoved: root.screenState.setTypingSpeedFromSlider(value)
                                    onPressedChanged: if (!pressed) root.screenState.saveTypingSpeedFromSlider(value)
                                }
                                Icon {
                                    id: fastIcon
                                    code: Icons.flashOn
                                    size: 18
                                    color: Theme.fastIcon
                                    anchors.verticalCenter: parent.verticalCenter
                                }
                                Text {
                                    id: fastText
                                    text: Catalogue.text("fast")
                                    font.pixelSize: Theme.fontCaption
                                    color: Theme.textMuted
                                    anchors.verticalCenter: parent.verticalCenter
                                }
                            }
                            Text {
                                objectName: "pastingCaption"
                                visible: root.screenState.pasting
                                width: parent.width
                                text: qsTr("Pasting: the typing speed does not apply")
                                font.pixelSize: Theme.fontCaption
                                color: Theme.textMuted
                                wrapMode: Text.Wrap
                            }
                        }
                    }
                }
            }

            Item {  // logout and the languages line
                width: parent.width
                height: 40
                AppButton {
                    objectName: "logoutButton"
                    anchors.left: parent.left
                    anchors.verticalCenter: parent.verticalCenter
                    filled: false
                    fillColor: Theme.danger
                    iconCode: Icons.logout
                    text: Catalogue.text("logout")
                    fontSize: Theme.fontBody
                    bold: true
                    onClicked: logoutDialog.open()
                }
                Text {
                    anchors.right: parent.right
                    anchors.rightMargin: 4
                    anchors.verticalCenter: parent.verticalCenter
                    text: Catalogue.text("works_with")
                    color: Theme.textCaption
                    font.pixelSize: Theme.fontCaption
                }
            }
        }
    }

    AppDialog {
        id: logoutDialog
        objectName: "logoutDialog"
        title: Catalogue.text("logout")
        iconCode: Icons.logout
        iconColor: Theme.danger
        message: Catalogue.text("logout_confirm")
        messageSize: Theme.fontLarge
        AppButton {
            objectName: "noButton"
            text: Catalogue.text("no")
            filled: false
            fillColor: Theme.textSecondary
            onClicked: logoutDialog.close()
        }
        AppButton {
            objectName: "yesButton"
            text: Catalogue.text("yes")
            fillColor: Theme.danger
            textColor: Theme.textOnBrand
            bold: true
            onClicked: {
                logoutDialog.close();
                root.screenState.startLogout();
            }
        }
    }
}
