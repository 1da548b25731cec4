// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import Parlo

// Sidebar, divider, and the open conversation or the welcome panel.
Item {
    id: wide

    required property HomeScreenState home

    signal addFriendRequested()
    signal accountRequested()

    function takeFocus() { sidebar.takeFocus() }

    HomeSidebar {
        id: sidebar
        objectName: "homeSidebar"
        width: 264
        height: parent.height
        home: wide.home
        onAddFriendRequested: wide.addFriendRequested()
        onAccountRequested: wide.accountRequested()
    }
    AppDivider {
        id: divider
        anchors.left: sidebar.right
        height: parent.height
    }

    Item {
        id: content
        anchors.left: divider.right
        anchors.right: parent.right
        height: parent.height

        // A new chat view for each conversation opened, the same one while it stays
        // open: the model is rebuilt only when the selection key changes, and each
        // view keeps the inputs it was made with.
        Repeater {
            model: wide.home.selectionKey !== "" ? [wide.home.chatInputs()] : []
            delegate: ChatView {
                required property var modelData
                objectName: "embeddedChat"
                anchors.fill: parent
                peerId: modelData.peerId
                peerName: modelData.peerName
                peerPublicKey: modelData.peerPublicKey
                isOwnDevice: modelData.isOwnDevice
                deviceId: modelData.deviceId
                showHeader: true
                // Ctrl+F filters the conversations beside it.
                findShortcut: false
            }
        }
        HomeWelcome {
            objectName: "welcome"
            anchors.fill: parent
            visible: !wide.home.hasSelection
            onMyDevicesRequested: wide.home.openMyDevices()
            onAddFriendRequested: wide.addFriendRequested()
        }
    }
}
