// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import Parlo

// One conversation: who, what kind of message came last, and when.
HoverBox {
    id: row

    required property int index
    required property string displayName
    required property string preview
    required property var lastMessageTime
    required property bool online
    required property bool ownDevice
    required property bool hasAvatar
    required property var avatar
    required selected
    required property bool keyChanged
    required property int unreadCount

    // Read out and shown: worked out once.
    readonly property string timeText: Format.listTime(lastMessageTime)

    implicitHeight: 58
    borderRadius: 10
    Accessible.role: Accessible.Button
    // Everything the row shows, in reading order; the badge's count as words.
    Accessible.name: [displayName, ownDevice ? "" : online ? qsTr("在线") : qsTr("离线"), preview,
                      timeText, unreadCount > 0 ? qsTr("%n 条未读", "", unreadCount) : ""]
        .filter(part => part.length > 0).join(qsTr("，"))
    Accessible.selectable: true
    Accessible.selected: selected

    // Placed by anchors rather than layouts, and what only some rows show (the key
    // mark, the unread badge) is built only for them: a long list makes rows often.

    // Only the face this row shows is built: a long list would hold three per row.
    Loader {
        id: face
        x: 10
        anchors.verticalCenter: parent.verticalCenter
        width: 32
        height: 32
        sourceComponent: row.ownDevice ? deviceFace : row.hasAvatar ? pictureFace : initialFace
    }

    Column {
        anchors.left: face.right
        anchors.leftMargin: 10
        anchors.right: parent.right
        anchors.rightMargin: 10
        anchors.verticalCenter: parent.verticalCenter
        spacing: 2

        Item {
            width: parent.width
            height: title.implicitHeight

            AppText {
                id: title
                objectName: "title"
                anchors.left: parent.left
                anchors.right: keyMark.active ? keyMark.left : time.left
                anchors.rightMargin: 8
                anchors.verticalCenter: parent.verticalCenter
                text: row.displayName
                textFormat: Text.PlainText
                elide: Text.ElideRight
                maximumLineCount: 1
                font: Theme.fonts.of(14, Font.Medium)
                color: Theme.scheme.onSurface
            }
            Loader {
                id: keyMark
                anchors.right: time.left
                anchors.rightMargin: 8
                anchors.verticalCenter: parent.verticalCenter
                active: row.keyChanged
                sourceComponent: AppIcon {
                    objectName: "keyChangedMark"
                    name: "gpp_maybe"
                    size: 16
                    color: Theme.marks.warning
                    Accessible.name: qsTr("对方的安全密钥已变化")
                }
            }
            AppText {
                id: time
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                text: row.timeText
                textFormat: Text.PlainText
                font: Theme.fonts.of(11)
                color: Theme.colors.textSecondary
            }
        }
        AppText {
            objectName: "preview"
            width: parent.width - (unreadBadge.item ? unreadBadge.item.width + 6 : 0)
            text: row.preview
            textFormat: Text.PlainText
            elide: Text.ElideRight
            maximumLineCount: 1
            font: Theme.fonts.of(12)
            color: Theme.colors.textSecondary
        }
    }

    Component {
        id: deviceFace
        DeviceBadge { size: 32 }
    }
    Component {
        id: pictureFace
        RoundedImage {
            objectName: "avatarPicture"
            width: 32
            height: 32
            radius: 16
            image: row.avatar
        }
    }
    Component {
        id: initialFace
        AppAvatar {
            name: row.displayName
            size: 32
            online: row.online
        }
    }

    Loader {
        id: unreadBadge
        anchors.right: parent.right
        anchors.rightMargin: 10
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 11
        active: row.unreadCount > 0
        sourceComponent: UnreadBadge {
            objectName: "unreadBadge"
            count: row.unreadCount
        }
    }
}
