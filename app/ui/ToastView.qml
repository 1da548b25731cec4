// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import Parlo

// Shows the toasts of `queue` floating at the bottom centre of the area it fills,
// above what the queue's bottom clearance keeps free.
Item {
    id: view

    property Toast queue

    Rectangle {
        id: bubble
        objectName: "toast"
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 24 + (view.queue ? view.queue.bottomClearance : 0)
        width: Math.min(message.implicitWidth + 2 * 16, view.width - 2 * 24)
        height: message.implicitHeight + 2 * 14
        radius: Theme.styles.toastRadius
        color: Theme.scheme.primary
        opacity: view.queue && view.queue.showing ? 1 : 0
        visible: opacity > 0
        // Screen readers announce an alert when it appears and when its name changes.
        Accessible.role: Accessible.AlertMessage
        Accessible.name: message.text

        Behavior on opacity {
            NumberAnimation {
                duration: 180
                easing.type: Easing.OutCubic
            }
        }

        Text {
            id: message
            objectName: "toastText"
            anchors.fill: parent
            anchors.margins: 14
            anchors.leftMargin: 16
            anchors.rightMargin: 16
            verticalAlignment: Text.AlignVCenter
            text: view.queue ? view.queue.text : ""
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            color: Theme.scheme.onPrimary
            font: Theme.styles.toastText
        }
    }
}
