// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import QtQuick.Controls.Basic
import Parlo

// The friends, each opening the chat with them; a row's menu removes a friend
// after a confirmation. The chat history stays.
AppDialog {
    id: dialog

    // A tapped friend: the dialog has closed with it.
    signal friendChosen(double friendId)

    objectName: "friendListDialog"
    title: qsTr("好友列表")
    preferredWidth: 340
    focus: true
    onOpened: list.forceActiveFocus()

    FriendListState {
        id: friendsState
        appState: AppStateProvider.state
        open: dialog.visible
        onToast: message => dialog.Toast.show(message)
    }

    Item {
        implicitWidth: dialog.availableWidth
        implicitHeight: list.count === 0 ? empty.implicitHeight : Math.min(list.contentHeight, 380)

        AppText {
            id: empty
            objectName: "friendListEmpty"
            visible: list.count === 0
            width: parent.width
            text: qsTr("还没有好友，点右上角「添加好友」添加。")
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font: Theme.fonts.of(13)
            color: Theme.colors.textSecondary
        }

        ListView {
            id: list
            objectName: "friendList"
            anchors.fill: parent
            clip: true
            spacing: 2
            keyNavigationEnabled: true
            boundsBehavior: Flickable.StopAtBounds
            // Rows only while shown: the closed dialog stays built beside the home screen.
            model: dialog.visible ? friendsState.friends : null
            ScrollBar.vertical: ScrollBar {
                Accessible.name: dialog.title
            }

            delegate: FriendRow {
                id: friendRow
                width: ListView.view.width
                focus: ListView.isCurrentItem
                menuOpen: menu.visible && menu.friendId === friendId
                onClicked: {
                    dialog.close()
                    dialog.friendChosen(friendId)
                }
                onMenuRequested: at => {
                    menu.friendId = friendId
                    menu.friendName = displayName
                    menu.popup(friendRow, at)
                }
            }
        }
    }

    Menu {
        id: menu
        objectName: "friendMenu"

        property double friendId
        property string friendName

        Component.onCompleted: contentItem.parent.Accessible.name = Qt.binding(() => friendName)

        padding: 6
        background: Rectangle {
            implicitWidth: 160
            radius: 12
            color: Theme.scheme.surface
            border.width: 1
            border.color: Theme.colors.border
        }

        MenuItem {
            id: safetyItem
            objectName: "safetyNumberItem"
            text: qsTr("安全码")
            Accessible.name: text
            Accessible.onPressAction: clicked()
            implicitHeight: 42
            onTriggered: if (dialog.visible) {
                safety.peerId = menu.friendId
                safety.peerName = menu.friendName
                safety.open()
            }
            contentItem: Row {
                spacing: 10
                leftPadding: 6
                AppIcon {
                    anchors.verticalCenter: parent.verticalCenter
                    name: "verified_user"
                    size: 18
                    color: Theme.scheme.onSurface
                }
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    text: safetyItem.text
                    font: Theme.fonts.of(14)
                    color: Theme.scheme.onSurface
                }
            }
            background: Rectangle {
                radius: 8
                color: safetyItem.highlighted ? Theme.colors.hover : "transparent"
            }
        }

        MenuItem {
            id: removeItem
            objectName: "removeFriendItem"
            text: qsTr("删除好友")
            Accessible.name: text
            Accessible.onPressAction: clicked()
            implicitHeight: 42
            onTriggered: if (dialog.visible) {
                confirm.friendId = menu.friendId
                confirm.open()
            }
            contentItem: Row {
                spacing: 10
                leftPadding: 6
                AppIcon {
                    anchors.verticalCenter: parent.verticalCenter
                    name: "person_remove"
                    size: 18
                    color: Theme.danger
                }
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    text: removeItem.text
                    font: Theme.fonts.of(14)
                    color: Theme.danger
                }
            }
            background: Rectangle {
                radius: 8
                color: removeItem.highlighted ? Theme.colors.hover : "transparent"
            }
        }
    }

    SafetyNumberDialog {
        id: safety
    }

    ConfirmDialog {
        id: confirm
        objectName: "removeFriendConfirm"

        property double friendId

        title: qsTr("删除好友")
        text: friendsState.confirmation(friendId)
        confirmText: qsTr("删除")
        onAccepted: if (dialog.visible) friendsState.removeFriend(friendId)
    }

    actions: [
        AppTextButton {
            objectName: "close"
            text: qsTr("关闭")
            DialogButtonBox.buttonRole: DialogButtonBox.RejectRole
        }
    ]
}
