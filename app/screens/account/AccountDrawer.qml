// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import QtQuick.Templates as T
import Parlo

// The account drawer of the home screen with the dialogs it opens. The dialogs
// and the invite codes belong to the home screen, so they outlive the drawer,
// which closes before each action.
Item {
    id: account

    required property HomeScreenState home
    // The home screen's page stack, where the settings page goes.
    required property StackView pageStack

    function open() { drawer.open() }

    AccountDrawerState {
        id: drawerState
        appState: AppStateProvider.state
        onToast: message => account.Toast.show(message)
        onInviteCodesClaimed: codes => inviteCodes.show(codes)
    }

    Drawer {
        id: drawer
        objectName: "accountDrawer"
        Component.onCompleted: contentItem.parent.Accessible.name = qsTr("账号")
        width: 268
        height: account.height
        edge: Qt.LeftEdge
        dragMargin: 0
        // The page dims behind it, so that it reads as over the sidebar, not as a new sidebar.
        focus: true
        background: Rectangle {
            color: Theme.colors.sidebar
            AppDivider {
                anchors.right: parent.right
                height: parent.height
            }
        }
        T.Overlay.modal: Rectangle {
            objectName: "drawerBackdrop"
            color: Qt.rgba(0, 0, 0, 0.4)
        }
        onAboutToShow: {
            content.active = true
            content.item.reload()
        }

        ClickGate {
            popup: drawer
        }
        onOpened: content.item.takeFocus()

        // Built when it is first shown: most sessions never open it.
        Loader {
            id: content
            anchors.fill: parent
            active: false
            sourceComponent: ColumnLayout {
                spacing: 0

                function reload() { selfAvatar.reload() }
                function takeFocus() { friendsItem.forceActiveFocus() }

                RowLayout {
                    Layout.fillWidth: true
                    Layout.margins: 16
                    Layout.topMargin: 20
                    spacing: 12

                    SelfAvatar {
                        id: selfAvatar
                        objectName: "drawerAvatar"
                        size: 40
                    }
                    Column {
                        Layout.fillWidth: true
                        spacing: 2
                        AppText {
                            objectName: "drawerUsername"
                            width: parent.width
                            text: drawerState.username
                            textFormat: Text.PlainText
                            elide: Text.ElideRight
                            maximumLineCount: 1
                            font: Theme.fonts.of(15, Font.DemiBold)
                            color: Theme.scheme.onSurface
                        }
                        AppText {
                            objectName: "drawerDeviceName"
                            width: parent.width
                            text: drawerState.deviceLine
                            textFormat: Text.PlainText
                            elide: Text.ElideRight
                            maximumLineCount: 1
                            font: Theme.fonts.of(12)
                            color: Theme.colors.textSecondary
                        }
                    }
                }

                AppDivider {
                    Layout.fillWidth: true
                }

                ColumnLayout {
                    Layout.fillWidth: true
                    Layout.margins: 8
                    spacing: 2

                    DrawerItem {
                        id: friendsItem
                        objectName: "friendListItem"
                        Layout.fillWidth: true
                        iconName: "people"
                        text: qsTr("好友列表")
                        onClicked: {
                            drawer.close()
                            friendList.open()
                        }
                    }
                    DrawerItem {
                        objectName: "settingsItem"
                        Layout.fillWidth: true
                        iconName: "settings"
                        text: qsTr("设置")
                        onClicked: {
                            drawer.close()
                            account.pageStack.push(settingsPage)
                        }
                    }
                    DrawerItem {
                        objectName: "inviteCodeItem"
                        Layout.fillWidth: true
                        iconName: "card_giftcard"
                        text: qsTr("获取邀请码")
                        onClicked: {
                            drawer.close()
                            drawerState.claimInviteCode()
                        }
                    }
                }

                Item {
                    Layout.fillHeight: true
                }

                AppDivider {
                    Layout.fillWidth: true
                }

                DrawerItem {
                    objectName: "logoutItem"
                    Layout.fillWidth: true
                    Layout.margins: 8
                    iconName: "logout"
                    text: qsTr("退出登录")
                    danger: true
                    onClicked: {
                        drawer.close()
                        drawerState.logout()
                    }
                }
            }
        }
    }

    // The dialogs are built when first opened, and kept.
    Loader {
        id: friendList
        active: false
        function open() {
            active = true
            item.open()
        }
        sourceComponent: FriendListDialog {
            onFriendChosen: friendId => account.home.openFriendChat(friendId)
        }
    }

    Loader {
        id: inviteCodes
        active: false
        function show(codes) {
            active = true
            item.show(codes)
        }
        sourceComponent: InviteCodeDialog {}
    }

    Component {
        id: settingsPage
        SettingsScreen {}
    }
}
