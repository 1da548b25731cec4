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
    required property int unreadCount

    implicitHeight: 58
    borderRadius: 10
    Accessible.role: Accessible.Button
    Accessible.name: displayName
    Accessible.onPressAction: tap()

    RowLayout {
        anchors.fill: parent
        anchors.leftMargin: 10
        anchors.rightMargin: 10
        spacing: 10

        Item {
            implicitWidth: 32
            implicitHeight: 32

            DeviceBadge {
                visible: row.ownDevice
                size: 32
            }
            RoundedImage {
                objectName: "avatarPicture"
                visible: !row.ownDevice && row.hasAvatar
                width: 32
                height: 32
                radius: 16
                image: row.avatar
            }
            AppAvatar {
                visible: !row.ownDevice && !row.hasAvatar
                name: row.displayName
                size: 32
                online: row.online
            }
        }

        ColumnLayout {
            Layout.fillWidth: true
            spacing: 2

            RowLayout {
                Layout.fillWidth: true
                spacing: 8
                Text {
                    objectName: "title"
                    Layout.fillWidth: true
                    text: row.displayName
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    font: Theme.font(14, Font.Medium)
                    color: Theme.scheme.onSurface
                }
                Text {
                    text: Format.listTime(row.lastMessageTime)
                    textFormat: Text.PlainText
                    font: Theme.font(11)
                    color: Theme.colors.textSecondary
                }
            }
            Text {
                objectName: "preview"
                Layout.fillWidth: true
                text: row.preview
                textFormat: Text.PlainText
                elide: Text.ElideRight
                maximumLineCount: 1
                font: Theme.font(12)
                color: Theme.colors.textSecondary
                Layout.rightMargin: unreadBadge.visible ? unreadBadge.width + 6 : 0
            }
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
