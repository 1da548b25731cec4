// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import QtQuick.Controls.Basic
import Parlo

// The signed-in screen: the sidebar with the open conversation beside it when
// wide, one list whose conversations open as pages when compact. The account
// drawer slides in from the left in both.
Item {
    id: screen

    objectName: "homeScreen"
    // The state, for the tests and the screenshot program.
    property alias home: homeState

    HomeScreenState {
        id: homeState
        appState: AppStateProvider.state
        view: screen
        width: screen.width
        onToast: message => screen.Toast.show(message)
        onChatPageRequested: (peerId, peerName, peerPublicKey, isOwnDevice, deviceId, refreshWhenClosed) => {
            pages.push(chatPage, {peerId, peerName, peerPublicKey, isOwnDevice, deviceId, refreshWhenClosed})
        }
        onDevicePickerRequested: deviceName => devicePicker.openFor(deviceName)
        // At once: the page's chat must not run beside the one the wide layout opens.
        onChatPagesCloseRequested: pages.pop(null, StackView.Immediate)
    }

    WindowTitle {
        id: windowTitle
        appState: AppStateProvider.state
    }
    Binding {
        target: screen.Window.window
        property: "title"
        value: windowTitle.text
        when: screen.Window.window !== null
    }

    // The keyboard focus goes to the layout shown: at the start, after a layout
    // switch, and when a page goes whose opener is gone.
    function takeFocus() {
        const layout = homeState.wide ? wideLayout.item : compactLayout.item
        if (layout && pages.depth === 1)
            layout.takeFocus()
    }

    StackView {
        id: pages
        objectName: "homePages"
        anchors.fill: parent

        // Where the focus was as each page above the home screen opened: it goes back
        // there when the page goes.
        property var openers: []
        onDepthChanged: {
            while (openers.length < depth - 1)
                openers.push(screen.Window.window ? screen.Window.window.activeFocusItem : null)
            if (openers.length > depth - 1) {
                const opener = openers.splice(depth - 1)[0]
                // A control still there; not the window's root, where a closed drawer leaves the focus.
                if (opener && opener.activeFocusOnTab && opener.visible && opener.enabled)
                    opener.forceActiveFocus(Qt.OtherFocusReason)
                else
                    Qt.callLater(screen.takeFocus)
            }
        }

        initialItem: Item {
            // Only the layout shown is built: a hidden one would load and probe a
            // conversation nobody sees. The open conversation is kept by the state.
            Loader {
                id: wideLayout
                anchors.fill: parent
                active: homeState.wide
                onLoaded: Qt.callLater(screen.takeFocus)
                sourceComponent: HomeWide {
                    home: homeState
                    onAddFriendRequested: addFriend.open()
                    onAccountRequested: accountDrawer.open()
                }
            }
            Loader {
                id: compactLayout
                anchors.fill: parent
                active: !homeState.wide
                onLoaded: Qt.callLater(screen.takeFocus)
                sourceComponent: HomeCompact {
                    objectName: "homeCompact"
                    home: homeState
                    onAddFriendRequested: addFriend.open()
                    onAccountRequested: accountDrawer.open()
                }
            }
        }
    }

    // The dialogs and the drawer's content are built when first opened, and kept: the
    // screen's first frame then costs only what it shows.
    Loader {
        id: addFriend
        active: false
        function open() {
            active = true
            item.open()
        }
        sourceComponent: AddFriendDialog {
            onSubmitted: name => homeState.addFriend(name)
        }
    }

    Loader {
        id: devicePicker
        active: false
        function openFor(deviceName) {
            active = true
            item.openFor(deviceName)
        }
        sourceComponent: DevicePickerDialog {
            onPicked: record => homeState.devicePicked(record)
        }
    }

    AccountDrawer {
        id: accountDrawer
        anchors.fill: parent
        home: homeState
        pageStack: pages
    }

    Component {
        id: chatPage
        ChatPage {
            property bool refreshWhenClosed
            StackView.onRemoved: {
                homeState.chatPageClosed()
                if (refreshWhenClosed)
                    homeState.refresh()
            }
        }
    }
}
