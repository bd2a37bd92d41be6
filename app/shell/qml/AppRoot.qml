import QtQuick
import Scriva.Shell 1.0
import Scriva.Proxy 1.0
import "qrc:/scriva/proxy"

// The view's root: a white page with the wrapper that every screen is shown
// in, and the proxy server's question, over whichever screen is up.
Rectangle {
    color: Theme.paper

    AccessibilityHidden {
        objectName: "screenHost"
        anchors.fill: parent
    }
    ProxyCredentialsDialog {
        credentials: ProxyCredentials
    }
}
