import QtQuick
import Scriva.Components
import QtQuick.Controls.Basic
import QtQuick.Templates as T

// A modal dialog with rounded corners over the screen: a title row (icon and
// text), a message, and a row of actions at its right end. The first action
// has the keyboard focus when it opens; Tab moves along the actions; once
// closed, the focus goes back where it was.
Popup {
    id: root
    property string title
    property int iconCode: 0
    property color iconColor: Theme.alertIcon
    property string message
    property real messageSize: Theme.fontBody
    // Whether a click outside the dialog or Escape closes it.
    property bool dismissable: true
    default property alias actions: actionRow.data
    // What goes between the message and the actions (fields, a check box).
    property alias fields: fieldColumn.data

    parent: T.Overlay.overlay
    anchors.centerIn: parent
    width: Math.min(360, (parent ? parent.width : 360) - 48)
    modal: true
    closePolicy: dismissable ? (Popup.CloseOnEscape | Popup.CloseOnPressOutside) : Popup.NoAutoClose
    focus: true
    padding: 24
    T.Overlay.modal: Rectangle { color: Theme.scrim }
    property Item focusBefore: null
    onAboutToShow: focusBefore = parent ? parent.Window.activeFocusItem : null
    onOpened: if (actionRow.children.length > 0) actionRow.children[0].forceActiveFocus(Qt.TabFocusReason)
    onClosed: {
        if (focusBefore) focusBefore.forceActiveFocus(Qt.OtherFocusReason);
        focusBefore = null;
    }
    background: Rectangle {
        radius: 20
        color: Theme.paper
        border.color: Theme.dialogEdge
    }

    // Made at once rather than deferred, as qmllint notes: the aliases fields
    // and actions reach into it by id.
    contentItem: Column {  // qmllint disable deferred-property-id
        spacing: 16
        Row {
            spacing: 8
            Icon {
                visible: root.iconCode !== 0
                code: root.iconCode
                color: root.iconColor
                anchors.verticalCenter: parent.verticalCenter
            }
            Text {
                text: root.title
                font.pixelSize: Theme.fontTitle
                font.weight: Font.Medium
                color: Theme.textTitle
                anchors.verticalCenter: parent.verticalCenter
            }
        }
        Text {
            objectName: "dialogMessage"
            width: root.availableWidth
            text: root.message
            font.pixelSize: root.messageSize
            color: Theme.textBody
            wrapMode: Text.Wrap
        }
        Column {
            id: fieldColumn
            width: root.availableWidth
            spacing: 12
            visible: children.length > 0
        }
        Row {
            id: actionRow
            anchors.right: parent.right
            spacing: 8
        }
    }
}
