import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Dialogs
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
    readonly property alias chatState: viewState

    // A long press or secondary click on a message's bubble; x and y are in this view.
    signal messageMenuRequested(double messageId, real x, real y)

    onMessageMenuRequested: (messageId, x, y) => messageActions.openMenu(messageId, x, y)

    function openSafetyNumber() { safetyDialog.open() }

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
            onSafetyNumberRequested: safetyDialog.open()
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
                ScrollBar.vertical: ScrollBar {}

                // Held at the newest message while the reader is there, also when its row
                // grows after it came (a decrypted text with a taller line, a loaded picture).
                property bool atNewest: true
                onContentYChanged: atNewest = atYEnd
                onContentHeightChanged: if (atNewest) positionViewAtBeginning()

                delegate: MessageBubble {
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

            ChatEmptyState {
                objectName: "emptyState"
                anchors.centerIn: parent
                visible: viewState.body === ChatViewState.Empty
                peerName: chatView.peerName
            }

            ChatLoadError {
                objectName: "loadError"
                anchors.centerIn: parent
                visible: viewState.body === ChatViewState.LoadError
                message: viewState.history.loadError
                onRetry: viewState.retry()
            }
        }

        KeyChangeBanner {
            Layout.fillWidth: true
            visible: viewState.keyGuard.keyChanged
            onSafetyNumberRequested: safetyDialog.open()
            onAcknowledged: viewState.keyGuard.accept()
        }

        ChatInputRow {
            objectName: "inputRow"
            Layout.fillWidth: true
            composer: viewState.composer
            onAttachRequested: fileDialog.open()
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

    DropOverlay {
        objectName: "dropOverlay"
        anchors.fill: parent
        visible: drop.containsDrag
    }

    FileDialog {
        id: fileDialog
        fileMode: FileDialog.OpenFile
        onAccepted: viewState.uploads.sendChosen(selectedFile)
    }

    ImageViewer {
        id: viewer
        objectName: "imageViewer"
        property double messageId
        onSaveRequested: viewState.saving.save(messageId)
    }

    Connections {
        target: viewState.pictures
        function onViewerRequested(messageId) {
            viewer.messageId = messageId
            viewer.image = viewState.pictures.fullPicture(messageId)
            viewer.aspect = viewState.pictures.tile(messageId).aspect || 1
            viewer.open()
        }
    }
    Connections {
        target: viewState
        function onToast(message) { Toast.show(message) }
    }

    SafetyNumberDialog {
        id: safetyDialog
        peerId: chatView.peerId
        peerName: chatView.peerName
    }

    // Asked once before the first send after the peer's key changed; "取消" keeps the text.
    ConfirmDialog {
        id: sendConfirm
        objectName: "keyChangeSendConfirm"
        text: "对方的安全密钥已变化，仍要发送吗？"
        confirmText: "仍然发送"
        onAccepted: viewState.keyGuard.confirmSend()
        onClosed: viewState.keyGuard.cancelSend()
    }
    Connections {
        target: viewState.keyGuard
        function onConfirmingChanged() {
            if (viewState.keyGuard.confirming)
                sendConfirm.open()
        }
    }

    MessageActionsLayer {
        id: messageActions
        anchors.fill: parent
        chat: viewState
    }
}
