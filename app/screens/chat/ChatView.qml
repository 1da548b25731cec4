// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Parlo

// The conversation pane: the header, then the messages or the loading, empty or
// error state. Made for one conversation; destroying it closes it.
Item {
    id: chatView

    property double peerId
    property string peerName
    property string peerPublicKey
    property bool isOwnDevice
    // Empty: a chat with a friend.
    property string deviceId
    property bool showHeader: true
    // Ctrl+F opens the search in this chat; off where the key belongs to a list beside it.
    property bool findShortcut: true
    readonly property alias chatState: viewState
    property bool searching: false

    // A long press or secondary click on a message's bubble; x and y are in this view.
    signal messageMenuRequested(double messageId, real x, real y)

    onMessageMenuRequested: (messageId, x, y) => messageActions.openMenu(messageId, x, y)
    // A conversation opens ready for typing.
    Component.onCompleted: Qt.callLater(inputRow.focusInput)

    function openSearch() {
        searching = true
        Qt.callLater(() => { if (searchBar.item) searchBar.item.focusField() })
    }
    function closeSearch() {
        viewState.search.query = ""
        searching = false
        inputRow.focusInput()
    }

    Shortcut {
        sequences: [StandardKey.Find]
        enabled: chatView.findShortcut && chatView.visible
        onActivated: chatView.openSearch()
    }

    function openSafetyNumber() {
        safetyDialog.active = true
        safetyDialog.item.open()
    }

    ChatViewState {
        id: viewState
        view: chatView
        appState: AppStateProvider.state
        peerId: chatView.peerId
        peerPublicKey: chatView.peerPublicKey
        isOwnDevice: chatView.isOwnDevice
        deviceId: chatView.deviceId
    }

    Rectangle {
        anchors.fill: parent
        color: Theme.scheme.surface
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        ChatHeader {
            objectName: "chatHeader"
            Layout.fillWidth: true
            visible: chatView.showHeader
            peerName: chatView.peerName
            isOwnDevice: chatView.isOwnDevice
            online: viewState.peerOnline
            burnAfterRead: viewState.composer.burnAfterRead
            keyVerified: viewState.keyGuard.verified
            keyChanged: viewState.keyGuard.keyChanged
            onSafetyNumberRequested: chatView.openSafetyNumber()
            onSearchRequested: chatView.openSearch()
        }

        Loader {
            id: searchBar
            Layout.fillWidth: true
            active: chatView.searching
            visible: active
            sourceComponent: ChatSearchBar {
                objectName: "chatSearchBar"
                search: viewState.search
                onCloseRequested: chatView.closeSearch()
            }
        }

        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true

            Spinner {
                objectName: "loadingSpinner"
                anchors.centerIn: parent
                visible: viewState.body === ChatViewState.Loading
            }

            ListView {
                id: list
                objectName: "messageList"
                anchors.fill: parent
                clip: true
                visible: viewState.body === ChatViewState.List
                // Row 0 is the newest, at the bottom: the list opens there and stays there.
                verticalLayoutDirection: ListView.BottomToTop
                model: viewState.messages
                spacing: 12
                topMargin: 16
                bottomMargin: 16
                boundsBehavior: Flickable.StopAtBounds
                // One Tab stop between the header and the input row; the arrow keys move
                // the focus from message to message, and when the focused one goes (deleted,
                // burned) it passes to the message that takes its place.
                activeFocusOnTab: true
                onActiveFocusChanged: {
                    if (!activeFocus) {
                        enterAtTheMessage()
                        return
                    }
                    // Only when the list itself took it: focus given back to a control inside
                    // a message (as its menu closes) stays there.
                    if (count === 0 || Window.activeFocusItem !== list)
                        return
                    currentIndex = Math.max(currentIndex, 0)
                    positionViewAtIndex(currentIndex, ListView.Contain)
                    currentItem.forceActiveFocus(Qt.TabFocusReason)
                }
                // Left for another control of the view, the list is entered next time at its
                // message, not at the control inside it that had the focus; left for a
                // message's menu (a popup, outside the view), it keeps that control, to which
                // the menu gives the focus back.
                function enterAtTheMessage() {
                    for (let item = Window.activeFocusItem; item; item = item.parent) {
                        if (item === chatView) {
                            if (currentItem)
                                currentItem.focus = true
                            return
                        }
                    }
                }
                Accessible.role: Accessible.List
                Accessible.name: qsTr("消息")
                // Rows are built as they scroll into view, not ahead of it: opening a
                // chat builds only the bubbles it shows.
                cacheBuffer: 0
                ScrollBar.vertical: ScrollBar {
                    Accessible.name: list.Accessible.name
                }

                // Held at the newest message while the reader is there, also when its row
                // grows after it came (a decrypted text with a taller line, a loaded picture).
                property bool atNewest: true
                onContentYChanged: {
                    atNewest = atYEnd
                    nearOldest()
                }
                onContentHeightChanged: {
                    if (atNewest)
                        positionViewAtBeginning()
                    nearOldest()
                }
                // Within a screen of the oldest message, the page before it is asked for:
                // rows added above keep the reader's place.
                function nearOldest() {
                    if (count > 0 && contentY - originY < height)
                        viewState.loadEarlier()
                }
                Connections {
                    target: viewState.history
                    function onLoaded() { list.nearOldest() }
                }

                // Each match the search steps to is brought into the middle of the view once.
                property string shownMatch
                Connections {
                    target: viewState.search
                    function onMatchesChanged() {
                        const search = viewState.search
                        const match = search.current > 0 ? search.currentMessageId + ":" + search.currentStart : ""
                        if (match === list.shownMatch)
                            return
                        list.shownMatch = match
                        const row = search.current > 0 ? viewState.messages.rowOfMessage(search.currentMessageId) : -1
                        if (row >= 0)
                            list.positionViewAtIndex(row, ListView.Center)
                    }
                }

                footer: EarlierMessagesMark {
                    width: list.width
                    loading: viewState.history.loadingEarlier
                    atBeginning: viewState.history.atBeginning
                }

                delegate: MessageBubble {
                    focus: ListView.isCurrentItem
                    // Still while it has the focus: an arrow key makes another row current
                    // a moment before the focus follows.
                    activeFocusOnTab: ListView.isCurrentItem || activeFocus
                    width: ListView.view.width - 40
                    x: 20
                    peerName: chatView.peerName
                    isOwnDevice: chatView.isOwnDevice
                    rows: viewState.messages
                    chat: viewState
                    onMenuRequested: (position) => {
                        const at = mapToItem(chatView, position)
                        chatView.messageMenuRequested(messageId, at.x, at.y)
                    }
                    onRevealRequested: viewState.burns.reveal(messageId)
                }
            }

            Loader {
                anchors.centerIn: parent
                active: viewState.body === ChatViewState.Empty
                sourceComponent: ChatEmptyState {
                    objectName: "emptyState"
                    peerName: chatView.peerName
                }
            }

            Loader {
                anchors.centerIn: parent
                active: viewState.body === ChatViewState.LoadError
                sourceComponent: ChatLoadError {
                    objectName: "loadError"
                    message: viewState.history.loadError
                    onRetry: viewState.retry()
                }
            }
        }

        Loader {
            Layout.fillWidth: true
            active: viewState.keyGuard.keyChanged
            visible: active
            sourceComponent: KeyChangeBanner {
                onSafetyNumberRequested: chatView.openSafetyNumber()
                onAcknowledged: viewState.keyGuard.accept()
            }
        }

        ChatInputRow {
            id: inputRow
            objectName: "inputRow"
            Layout.fillWidth: true
            composer: viewState.composer
            onAttachRequested: {
                fileDialog.active = true
                fileDialog.item.open()
            }
        }
    }

    // The whole view takes dropped files, header and input row included.
    DropArea {
        id: drop
        anchors.fill: parent
        keys: ["text/uri-list"]
        onDropped: (event) => {
            viewState.uploads.sendDropped(event.urls)
            event.acceptProposedAction()
        }
    }

    // What is rarely shown is built when it is first needed: opening a chat then
    // costs only what it draws.
    Loader {
        anchors.fill: parent
        active: drop.containsDrag
        sourceComponent: DropOverlay { objectName: "dropOverlay" }
    }

    Loader {
        id: fileDialog
        active: false
        sourceComponent: FilePicker {
            title: qsTr("选择要发送的文件")
            onChosen: (location) => viewState.uploads.sendChosen(location)
        }
    }

    Loader {
        id: viewer
        active: false
        sourceComponent: ImageViewer {
            objectName: "imageViewer"
            property double messageId
            onSaveRequested: viewState.saving.save(messageId)
        }
    }
    Connections {
        target: viewState.pictures
        function onViewerRequested(messageId, picture) {
            viewer.active = true
            viewer.item.messageId = messageId
            viewer.item.image = picture
            viewer.item.open()
        }
    }
    Connections {
        target: viewState
        function onToast(message) { Toast.show(message) }
    }

    Loader {
        id: safetyDialog
        active: false
        sourceComponent: SafetyNumberDialog {
            peerId: chatView.peerId
            peerName: chatView.peerName
        }
    }

    // Asked once before the first send after the peer's key changed; "取消" keeps the text.
    Loader {
        id: sendConfirm
        active: false
        sourceComponent: KeyChangeSendConfirm {
            onAccepted: viewState.keyGuard.confirmSend()
            onClosed: viewState.keyGuard.cancelSend()
        }
    }
    Connections {
        target: viewState.keyGuard
        function onConfirmingChanged() {
            if (!viewState.keyGuard.confirming)
                return
            sendConfirm.active = true
            sendConfirm.item.open()
        }
    }

    MessageActionsLayer {
        id: messageActions
        anchors.fill: parent
        chat: viewState
    }
}
