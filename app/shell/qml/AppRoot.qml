import QtQuick
import Scriva.Shell
import Scriva.Components
import Scriva.Proxy

// The view's root: a white page with the wrapper that every screen is shown
// in, and the proxy server's question, over whichever screen is up.
Rectangle {
    color: Theme.paper

    AccessibilityHidden {
        objectName: "screenHost"
        anchors.fill: parent
    }
    // Made only while it asks: a live text field follows every change of the
    // clipboard and reads it, and while a paste offers the clipboard from
    // this very process that read would hold the window up.
    Loader {
        id: proxyQuestion
        active: false
        sourceComponent: ProxyCredentialsDialog {
            credentials: ProxyCredentials
            // Later: the dialog cannot be destroyed in its own handler. The
            // linter of Qt 6.4 takes Qt.callLater for a property of unknown type.
            onClosed: Qt.callLater(() => proxyQuestion.active = false)  // qmllint disable type
        }
    }
    Connections {
        target: ProxyCredentials
        function onCredentialsWanted() {
            if (proxyQuestion.active) return;  // the open dialog hears it itself
            proxyQuestion.active = true;
            (proxyQuestion.item as ProxyCredentialsDialog).ask();
        }
    }
}
