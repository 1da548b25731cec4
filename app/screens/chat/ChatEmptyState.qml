// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import Parlo

// No messages yet: who this conversation is with, and how to begin it.
Column {
    property string peerName

    spacing: 10

    AppAvatar {
        anchors.horizontalCenter: parent.horizontalCenter
        name: parent.peerName
        size: 56
    }
    AppText {
        anchors.horizontalCenter: parent.horizontalCenter
        text: parent.peerName
        textFormat: Text.PlainText
        font: Theme.fonts.of(16, Font.DemiBold)
        color: Theme.scheme.onSurface
    }
    AppText {
        objectName: "emptyHint"
        anchors.horizontalCenter: parent.horizontalCenter
        text: qsTr("端到端加密 · 可直接拖拽文件发送")
        textFormat: Text.PlainText
        font: Theme.fonts.of(13)
        color: Theme.colors.textSecondary
    }
}
