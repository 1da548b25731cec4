// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import Parlo

// Covers the chat while files are dragged over it.
Rectangle {
    color: Qt.rgba(0, 0, 0, 0.4)

    Rectangle {
        anchors.centerIn: parent
        width: content.implicitWidth + 64
        height: content.implicitHeight + 48
        radius: 16
        color: "white"

        Column {
            id: content
            anchors.centerIn: parent
            spacing: 12

            AppIcon {
                anchors.horizontalCenter: parent.horizontalCenter
                name: "upload_file"
                size: 44
                color: "#1C1C1E"
            }
            AppText {
                objectName: "dropHint"
                text: qsTr("松开即可发送文件")
                textFormat: Text.PlainText
                font: Theme.fonts.of(16, Font.DemiBold)
                color: "#1C1C1E"
            }
        }
    }
}
