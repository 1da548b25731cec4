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

    StackView {
        id: pages
        objectName: "homePages"
        anchors.fill: parent
        initialItem: Item {
            // Only the layout shown is built: a hidden one would load and probe a
            // conversation nobody sees. The open conversation is kept by the state.
            Loader {
                anchors.fill: parent
                active: homeState.wide
                sourceComponent: HomeWide {
                    home: homeState
                    onAddFriendRequested: addFriend.open()
                    onAccountRequested: accountDrawer.open()
                }
            }
            Loader {
                anchors.fill: parent
                active: !homeState.wide
                sourceComponent: HomeCompact {
                    objectName: "homeCompact"
                    home: homeState
                    onAddFriendRequested: addFriend.open()
                    onAccountRequested: accountDrawer.open()
                }
            }
        }
    }

    AddFriendDialog {
        id: addFriend
        onSubmitted: name => homeState.addFriend(name)
    }

    DevicePickerDialog {
        id: devicePicker
        onPicked: record => homeState.devicePicked(record)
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
