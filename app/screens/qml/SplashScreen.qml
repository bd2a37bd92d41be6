import QtQuick
import Scriva.Components
import Scriva.Screens.State as State

// The first screen: the logo, a spinner and the starting notice; after the
// start-up check, the next screen or the no-connection dialog.
Rectangle {
    id: root
    required property State.SplashScreen screenState
    color: Theme.paper

    Column {
        anchors.centerIn: parent
        spacing: 24

        Logo {
            anchors.horizontalCenter: parent.horizontalCenter
            logoWidth: 120
            fallbackSize: 100
        }
        Spinner {
            objectName: "splashSpinner"
            anchors.horizontalCenter: parent.horizontalCenter
            color: Theme.brand
        }
        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            text: qsTr("Scriva is starting...")
            color: Theme.textCaption
            font.pixelSize: Theme.fontLarge
            font.weight: Font.Medium
        }
    }

    AppDialog {
        id: noInternet
        objectName: "noInternetDialog"
        title: Catalogue.text("internet_error")
        message: Catalogue.text("internet_check")
        dismissable: false
        visible: root.screenState.noInternetShown
        AppButton {
            objectName: "closeButton"
            text: Catalogue.text("close")
            filled: false
            onClicked: root.screenState.closeProgram()
        }
    }
}
