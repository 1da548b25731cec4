// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import QtQuick.Layouts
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

    implicitHeight: 58
    borderRadius: 10
    Accessible.role: Accessible.Button
    // Everything the row shows, in reading order; the badge's count as words.
    Accessible.name: [displayName, ownDevice ? "" : online ? qsTr("在线") : qsTr("离线"), preview,
                      Format.listTime(lastMessageTime), unreadCount > 0 ? qsTr("%n 条未读", "", unreadCount) : ""]
        .filter(part => part.length > 0).join(qsTr("，"))
    Accessible.selectable: true
    Accessible.selected: selected

    RowLayout {
        anchors.fill: parent
        anchors.leftMargin: 10
        anchors.rightMargin: 10
        spacing: 10

        // Only the face this row shows is built: a long list would hold three per row.
        Loader {
            Layout.preferredWidth: 32
            Layout.preferredHeight: 32
            sourceComponent: row.ownDevice ? deviceFace : row.hasAvatar ? pictureFace : initialFace
        }

        ColumnLayout {
            Layout.fillWidth: true
            spacing: 2

            RowLayout {
                Layout.fillWidth: true
                spacing: 8
                AppText {
                    objectName: "title"
                    Layout.fillWidth: true
                    text: row.displayName
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    font: Theme.fonts.of(14, Font.Medium)
                    color: Theme.scheme.onSurface
                }
                AppIcon {
                    objectName: "keyChangedMark"
                    visible: row.keyChanged
                    name: "gpp_maybe"
                    size: 16
                    color: Theme.marks.warning
                    Accessible.name: qsTr("对方的安全密钥已变化")
                }
                AppText {
                    text: Format.listTime(row.lastMessageTime)
                    textFormat: Text.PlainText
                    font: Theme.fonts.of(11)
                    color: Theme.colors.textSecondary
                }
            }
            AppText {
                objectName: "preview"
                Layout.fillWidth: true
                text: row.preview
                textFormat: Text.PlainText
                elide: Text.ElideRight
                maximumLineCount: 1
                font: Theme.fonts.of(12)
                color: Theme.colors.textSecondary
                Layout.rightMargin: unreadBadge.visible ? unreadBadge.width + 6 : 0
            }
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

    UnreadBadge {
        id: unreadBadge
        objectName: "unreadBadge"
        anchors.right: parent.right
        anchors.rightMargin: 10
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 11
        count: row.unreadCount
    }
}
