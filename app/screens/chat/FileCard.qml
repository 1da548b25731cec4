// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import Parlo

// A file inside its message bubble. The peer's card is framed and saves on a click;
// the user's own files are not saved from the chat.
Item {
    id: card

    property double messageId
    property bool mine
    property bool recalled
    property string name
    property var size
    property color textColor
    property real maxWidth: 320
    property MediaSaving saving
    // Whether its button is a Tab stop (in a chat, only the focused message's is).
    property bool tabStops: true

    readonly property bool downloadable: !mine && !recalled
    // Follows `revision`, which changes whenever a save starts or ends. It must be used,
    // not only read: the compiled binding drops a read whose value goes nowhere, and
    // with it the dependency.
    readonly property bool busy: saving !== null && saving.revision >= 0 && saving.isSaving(messageId)
    readonly property string detail: {
        if (busy)
            return qsTr("正在保存…")
        const parts = []
        if (size !== undefined)
            parts.push(Format.bytes(size))
        if (downloadable)
            parts.push(qsTr("点击保存"))
        return parts.join(" · ")
    }

    implicitWidth: Math.min(maxWidth, frame.implicitWidth + 12)
    implicitHeight: frame.implicitHeight + 12
    // Its own download button is the button; the card is a list entry.
    Accessible.role: Accessible.ListItem
    Accessible.name: name

    Rectangle {
        id: frame
        objectName: "fileCardFrame"
        x: 6
        y: 6
        width: card.width - 12
        implicitWidth: content.implicitWidth + 20
        implicitHeight: content.implicitHeight + 20
        radius: 12
        color: card.mine ? "transparent" : Theme.colors.fill
        border.width: card.mine ? 0 : 1
        border.color: Theme.colors.border

        Row {
            id: content
            x: 10
            y: 10
            spacing: 10

            Rectangle {
                width: 40
                height: 40
                radius: 8
                color: Qt.rgba(card.textColor.r, card.textColor.g, card.textColor.b, 0.12)
                AppIcon {
                    anchors.centerIn: parent
                    name: "description"
                    size: 22
                    color: card.textColor
                }
            }

            Column {
                anchors.verticalCenter: parent.verticalCenter
                spacing: 2
                AppText {
                    objectName: "fileName"
                    // What the card has left beside the icon and the button.
                    width: Math.min(implicitWidth, card.maxWidth - 12 - 20 - 50 - (end.visible ? 42 : 0))
                    text: card.name
                    textFormat: Text.PlainText
                    elide: Text.ElideMiddle
                    maximumLineCount: 1
                    font: Theme.fonts.of(14, Font.DemiBold)
                    color: card.textColor
                }
                AppText {
                    objectName: "fileDetail"
                    text: card.detail
                    textFormat: Text.PlainText
                    font: Theme.fonts.of(12)
                    color: card.mine ? card.textColor : Theme.colors.textSecondary
                    opacity: card.mine ? 0.75 : 1
                }
            }

            // Only the peer's cards have a button, and a spinner only while saving.
            Loader {
                id: end
                anchors.verticalCenter: parent.verticalCenter
                width: 32
                height: 32
                active: card.busy || card.downloadable
                visible: active
                sourceComponent: card.busy ? savingMark : downloadButton
            }
        }
    }

    Component {
        id: savingMark
        Item {
            Spinner {
                objectName: "fileSaving"
                anchors.centerIn: parent
                color: card.textColor
            }
        }
    }
    Component {
        id: downloadButton
        AppIconButton {
            objectName: "fileDownload"
            iconName: "file_download"
            tip: qsTr("下载保存")
            focusPolicy: card.tabStops ? Qt.StrongFocus : Qt.ClickFocus
            onClicked: card.saving.save(card.messageId)
        }
    }

    TapHandler {
        enabled: card.downloadable && !card.busy
        onTapped: card.saving.save(card.messageId)
    }
    HoverHandler {
        enabled: card.downloadable
        cursorShape: Qt.PointingHandCursor
    }
}
