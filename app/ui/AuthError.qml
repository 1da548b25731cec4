// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import QtQuick.Layouts
import Parlo

// An inline failure under a form: a faint red box with an icon and the text.
Rectangle {
    id: box

    property string message

    Layout.fillWidth: true
    Layout.topMargin: 2
    implicitHeight: row.implicitHeight + 20
    radius: 12
    color: Qt.alpha(Theme.danger, 0.08)
    // Read out the moment it appears, as a toast is.
    Accessible.role: Accessible.AlertMessage
    Accessible.name: message

    RowLayout {
        id: row
        anchors.fill: parent
        anchors.margins: 10
        anchors.leftMargin: 12
        anchors.rightMargin: 12
        spacing: 8

        // The error-outline icon: a ring with an exclamation mark.
        Rectangle {
            Layout.alignment: Qt.AlignTop
            Layout.topMargin: 1
            implicitWidth: 16
            implicitHeight: 16
            radius: 8
            color: "transparent"
            border.width: 1.6
            border.color: Theme.danger
            Text {
                anchors.centerIn: parent
                text: "!"
                font: Theme.fonts.of(11, Font.Bold)
                color: Theme.danger
                Accessible.ignored: true
            }
        }
        Text {
            objectName: "errorText"
            Layout.fillWidth: true
            text: box.message
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font: Theme.fonts.of(13)
            color: Theme.marks.errorText
        }
    }
}
