// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import Parlo

// One row of the message list: a message, or an upload in progress, at the right
// edge for the user's own and at the left, beside the peer's face, for the peer's.
Item {
    id: row

    required property string key
    required property double messageId
    required property bool pending
    required property bool mine
    required property string type
    required property bool recalled
    required property string text
    required property var createdAt
    required property string fileName
    required property var fileSize
    required property var progress
    required property bool burnHidden
    required property bool burnRevealed

    property string peerName
    property bool isOwnDevice
    property MessageListModel rows
    property ChatViewState chat

    // A long press or a secondary click on the bubble; `position` is in the row.
    signal menuRequested(point position)
    // A click on a hidden burn-after-read text.
    signal revealRequested

    readonly property bool bare: type === "image" && !recalled && !pending
    readonly property real maxBubbleWidth: Math.min(520, width * 0.7)
    readonly property color textColor: mine ? Theme.colors.onAccent : Theme.colors.textPrimary

    implicitHeight: bubble.height
    Accessible.role: Accessible.ListItem
    // A hidden burn-after-read text is named by its kind alone, never by its words.
    // A screen reader says who sent it, what it is, and when.
    Accessible.name: {
        const body = burnHidden ? qsTr("阅后即焚消息")
                   : type === "text" || recalled ? text
                   : (type === "image" ? qsTr("图片 %1") : qsTr("文件 %1")).arg(fileName)
                     + (fileSize > 0 ? " " + Format.bytes(fileSize) : "")
        return [mine ? qsTr("我") : peerName, body, pending ? "" : Format.time(createdAt)]
            .filter(part => part.length > 0).join(qsTr("，"))
    }
    Accessible.focusable: true
    // The keyboard focus is on the message or on a control inside it. Only then are
    // its controls (the picture, its download button, "更多") Tab stops: Tab leads
    // from the message through them and on out of the list, never into another message.
    readonly property bool focusWithin: {
        for (let item = Window.activeFocusItem; item; item = item.parent) {
            if (item === row)
                return true
        }
        return false
    }
    // The list is one Tab stop and the arrow keys move between its messages; the menu
    // key or Shift+F10 opens the focused one's menu at the bubble's centre.
    Keys.onPressed: event => {
        if (event.key === Qt.Key_Menu || (event.key === Qt.Key_F10 && event.modifiers & Qt.ShiftModifier)) {
            menuRequested(Qt.point(bubble.x + bubble.width / 2, bubble.height / 2))
            event.accepted = true
        } else if (event.key === Qt.Key_Backtab && Window.activeFocusItem === row && ListView.view) {
            // Back from the message is what precedes the list; the list itself would
            // hand the focus straight back to the message.
            ListView.view.nextItemInFocusChain(false).forceActiveFocus(Qt.BacktabFocusReason)
            event.accepted = true
        }
    }

    // Plays when the row is first drawn, never again for the same message.
    property real entry: 1
    opacity: entry
    // Faded as one picture while it enters: drawn translucent piece by piece, a row's
    // texts cost many times more, and the frame's overlapping parts would show through.
    layer.enabled: entry > 0 && entry < 1
    transform: Translate { y: (1 - row.entry) * 6 }
    NumberAnimation on entry {
        id: enter
        running: false
        from: 0
        to: 1
        duration: 200
        easing.type: Easing.OutCubic
    }
    Component.onCompleted: if (rows && rows.claimEntry(key)) enter.start()

    Row {
        id: bubble
        anchors.right: row.mine ? parent.right : undefined
        anchors.left: row.mine ? undefined : parent.left
        spacing: 8
        layoutDirection: row.mine ? Qt.RightToLeft : Qt.LeftToRight

        Loader {
            active: !row.mine
            visible: active
            sourceComponent: row.isOwnDevice ? badge : avatar
        }

        Column {
            spacing: 4

            Item {
                id: content
                anchors.right: row.mine ? parent.right : undefined
                width: body.width
                height: body.height

                // Built only while the row has the focus: most rows never do.
                Loader {
                    anchors.fill: parent
                    anchors.margins: -3
                    active: row.activeFocus
                    sourceComponent: FocusRing { radius: 16 }
                }

                BubbleFrame {
                    objectName: "bubbleFrame"
                    anchors.fill: parent
                    visible: !row.bare
                    mine: row.mine
                    fillColor: row.mine ? Theme.colors.accent : Theme.colors.peerBubble
                    borderColor: Theme.colors.border
                    borderWidth: row.mine ? 0 : 1
                }

                Loader {
                    id: body
                    sourceComponent: row.pending ? pendingContent
                                     : row.burnHidden ? burnCover
                                     : row.burnRevealed ? burnRevealed
                                     : row.recalled || row.type === "text" ? textContent
                                     : row.type === "image" ? imageTile : fileCard
                }
            }

            AppText {
                objectName: "timeStamp"
                anchors.right: row.mine ? parent.right : undefined
                visible: !row.pending
                text: row.pending ? "" : Format.time(row.createdAt)
                textFormat: Text.PlainText
                font: Theme.fonts.of(11)
                color: Theme.colors.textSecondary
            }
        }
    }

    // The menu for those who neither right-click nor hold: beside the bubble while
    // the row is hovered or has the focus, and reached from it by Tab.
    HoverHandler {
        id: hover
    }
    property bool moreFocused: false
    Loader {
        anchors.verticalCenter: bubble.verticalCenter
        anchors.right: row.mine ? bubble.left : undefined
        anchors.left: row.mine ? undefined : bubble.right
        anchors.margins: 4
        active: hover.hovered || row.focusWithin || row.moreFocused
        sourceComponent: AppIconButton {
            objectName: "moreButton"
            focusPolicy: row.focusWithin ? Qt.StrongFocus : Qt.ClickFocus
            iconName: "more_horiz"
            tip: qsTr("更多")
            // Kept while its menu has the focus, which comes back to it.
            onFocusChanged: row.moreFocused = focus
            onClicked: row.menuRequested(mapToItem(row, width / 2, height / 2))
        }
    }

    // Over the bubble only, not the empty width beside it.
    Item {
        id: pressArea
        x: bubble.x
        width: bubble.width
        height: bubble.height
        TapHandler {
            acceptedButtons: Qt.RightButton
            onTapped: (point) => row.menuRequested(pressArea.mapToItem(row, point.position))
        }
        // A long press is watched, not taken: a tap handler here would keep the press
        // from the controls in the bubble (text selection, the picture's download button).
        PointHandler {
            id: hold
            acceptedButtons: Qt.LeftButton
            onActiveChanged: active ? holdTimer.restart() : holdTimer.stop()
            onPointChanged: {
                const moved = Qt.point(point.position.x - point.pressPosition.x,
                                       point.position.y - point.pressPosition.y)
                if (Math.hypot(moved.x, moved.y) > Qt.styleHints.startDragDistance)
                    holdTimer.stop()
            }
        }
        Timer {
            id: holdTimer
            interval: Qt.styleHints.mousePressAndHoldInterval
            onTriggered: row.menuRequested(pressArea.mapToItem(row, hold.point.position))
        }
    }

    Component {
        id: avatar
        AppAvatar { name: row.peerName; size: 34 }
    }
    Component {
        id: badge
        DeviceBadge { size: 34 }
    }
    Component {
        id: textContent
        MessageText {
            objectName: "messageText"
            maxWidth: row.maxBubbleWidth
            padding: 12
            leftPadding: 14
            rightPadding: 14
            text: row.text
            font: {
                const f = Theme.fonts.of(15)
                f.italic = row.recalled
                return f
            }
            // Grey would all but vanish on the own bubble's accent.
            color: !row.recalled ? row.textColor
                 : row.mine ? Qt.alpha(row.textColor, 0.75) : Theme.colors.textSecondary
            selectionColor: row.mine ? Qt.rgba(1, 1, 1, 0.35) : Theme.colors.selected
            selectedTextColor: row.textColor
            highlightStart: row.chat && row.chat.search.currentMessageId === row.messageId
                            ? row.chat.search.currentStart : -1
            highlightLength: row.chat ? row.chat.search.currentLength : 0
        }
    }
    Component {
        id: burnCover
        BurnCover {
            activeFocusOnTab: row.focusWithin
            text: row.text
            textColor: row.textColor
            onRevealRequested: row.revealRequested()
        }
    }
    Component {
        id: burnRevealed
        Column {
            Loader { sourceComponent: textContent }
            AppText {
                objectName: "burnCountdown"
                leftPadding: 14
                rightPadding: 14
                bottomPadding: 10
                text: qsTr("5 秒后自动销毁")
                textFormat: Text.PlainText
                font: Theme.fonts.of(11)
                color: Theme.colors.textSecondary
            }
        }
    }
    Component {
        id: imageTile
        PictureTile {
            objectName: "pictureTile"
            tabStops: row.focusWithin
            messageId: row.messageId
            mine: row.mine
            pictures: row.chat ? row.chat.pictures : null
            saving: row.chat ? row.chat.saving : null
        }
    }
    Component {
        id: fileCard
        FileCard {
            tabStops: row.focusWithin
            messageId: row.messageId
            mine: row.mine
            recalled: row.recalled
            name: row.fileName
            size: row.fileSize
            textColor: row.textColor
            maxWidth: row.maxBubbleWidth
            saving: row.chat ? row.chat.saving : null
        }
    }
    Component {
        id: pendingContent
        PendingBubble {
            tabStops: row.focusWithin
            name: row.fileName
            isImage: row.type === "image"
            size: row.fileSize
            progress: row.progress
            maxWidth: row.maxBubbleWidth
            onCancelRequested: row.chat.uploads.cancel(row.messageId)
        }
    }
}
