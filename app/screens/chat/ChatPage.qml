// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import QtQuick.Controls.Basic
import Parlo

// The conversation as a page of its own, under a title bar with a way back.
Page {
    id: page

    property double peerId
    property string peerName
    property string peerPublicKey
    property bool isOwnDevice
    property string deviceId

    Accessible.name: peerName
    // Escape leads back to the list, as the arrow at the top does.
    Keys.onEscapePressed: page.StackView.view.pop()

    background: Rectangle { color: Theme.scheme.surface }

    header: Rectangle {
        implicitHeight: Theme.styles.appBarHeight
        color: Theme.scheme.surface

        AppIconButton {
            id: back
            objectName: "back"
            anchors.left: parent.left
            anchors.leftMargin: 4
            anchors.verticalCenter: parent.verticalCenter
            implicitWidth: 40
            implicitHeight: 40
            iconName: "arrow_back"
            iconSize: Theme.styles.iconSize
            tip: qsTr("返回")
            onClicked: page.StackView.view.pop()
        }

        AppAvatar {
            id: face
            anchors.left: back.right
            anchors.leftMargin: 4
            anchors.verticalCenter: parent.verticalCenter
            name: page.peerName
            size: 32
        }

        Column {
            anchors.left: face.right
            anchors.leftMargin: 10
            anchors.right: burnLabel.visible ? burnLabel.left : safetyButton.left
            anchors.rightMargin: 8
            anchors.verticalCenter: parent.verticalCenter

            AppText {
                objectName: "pageTitle"
                width: parent.width
                text: page.peerName
                textFormat: Text.PlainText
                elide: Text.ElideRight
                maximumLineCount: 1
                font: Theme.styles.appBarTitle
                color: Theme.scheme.onSurface
            }
            AppText {
                objectName: "pageStatus"
                visible: !page.isOwnDevice
                text: chat.chatState.peerOnline ? qsTr("在线") : qsTr("离线")
                textFormat: Text.PlainText
                font: Theme.fonts.of(12)
                color: Theme.colors.textSecondary
            }
        }

        BurnLabel {
            id: burnLabel
            objectName: "pageBurnLabel"
            anchors.right: safetyButton.left
            anchors.rightMargin: safetyButton.visible ? 8 : 0
            anchors.verticalCenter: parent.verticalCenter
            visible: chat.chatState.composer.burnAfterRead
        }

        SafetyNumberButton {
            id: safetyButton
            objectName: "pageSafetyNumber"
            anchors.right: parent.right
            anchors.rightMargin: 12
            anchors.verticalCenter: parent.verticalCenter
            visible: !page.isOwnDevice
            width: visible ? 36 : 0
            height: 36
            verified: chat.chatState.keyGuard.verified
            keyChanged: chat.chatState.keyGuard.keyChanged
            onClicked: chat.openSafetyNumber()
        }

        AppDivider {
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
        }
    }

    ChatView {
        id: chat
        anchors.fill: parent
        showHeader: false
        peerId: page.peerId
        peerName: page.peerName
        peerPublicKey: page.peerPublicKey
        isOwnDevice: page.isOwnDevice
        deviceId: page.deviceId
    }
}
