// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import Parlo

// The peer's face, name and presence above the messages.
Rectangle {
    id: header

    property string peerName
    property bool isOwnDevice
    property bool online
    property bool burnAfterRead
    property bool keyVerified
    property bool keyChanged

    signal safetyNumberRequested()
    signal searchRequested()

    implicitHeight: 64
    color: Theme.scheme.surface

    AppAvatar {
        id: face
        anchors.left: parent.left
        anchors.leftMargin: 20
        anchors.verticalCenter: parent.verticalCenter
        name: header.peerName
        size: 40
        online: header.isOwnDevice ? undefined : header.online
    }

    Column {
        anchors.left: face.right
        anchors.leftMargin: 12
        anchors.right: searchButton.left
        anchors.rightMargin: 12
        anchors.verticalCenter: parent.verticalCenter
        spacing: 2

        AppText {
            objectName: "peerName"
            width: parent.width
            text: header.peerName
            textFormat: Text.PlainText
            elide: Text.ElideRight
            font: Theme.fonts.of(16, Font.DemiBold)
            color: Theme.scheme.onSurface
        }
        AppText {
            objectName: "peerStatus"
            text: header.isOwnDevice ? qsTr("同账号设备") : header.online ? qsTr("在线") : qsTr("离线")
            textFormat: Text.PlainText
            font: Theme.fonts.of(12)
            color: Theme.colors.textSecondary
        }
    }

    BurnLabel {
        id: burnLabel
        objectName: "burnLabel"
        anchors.right: safetyButton.left
        anchors.rightMargin: safetyButton.visible ? 8 : 0
        anchors.verticalCenter: parent.verticalCenter
        visible: header.burnAfterRead
    }

    AppIconButton {
        id: searchButton
        objectName: "chatSearchButton"
        anchors.right: burnLabel.visible ? burnLabel.left : safetyButton.left
        anchors.rightMargin: burnLabel.visible ? 8 : safetyButton.visible ? 4 : 0
        anchors.verticalCenter: parent.verticalCenter
        implicitWidth: 36
        implicitHeight: 36
        iconName: "search"
        tip: qsTr("搜索聊天记录")
        onClicked: header.searchRequested()
    }

    SafetyNumberButton {
        id: safetyButton
        objectName: "safetyNumberButton"
        anchors.right: parent.right
        anchors.rightMargin: 16
        anchors.verticalCenter: parent.verticalCenter
        visible: !header.isOwnDevice
        width: visible ? 36 : 0
        height: 36
        verified: header.keyVerified
        keyChanged: header.keyChanged
        onClicked: header.safetyNumberRequested()
    }

    AppDivider {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
    }
}
