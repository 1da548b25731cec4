import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Parlo

// One friend: face, name and presence. A tap chooses the friend; a secondary
// click, a long press or the menu key asks for the row's menu.
AbstractButton {
    id: row

    required property double friendId
    required property string displayName
    required property bool online
    required property bool hasAvatar
    required property var avatar

    // Where the menu opens: the pointer's position, or the row's corner from the keyboard.
    signal menuRequested(point at)

    objectName: "friendRow"
    implicitHeight: 54
    leftPadding: 10
    rightPadding: 8
    Accessible.role: Accessible.Button
    Accessible.name: displayName
    Keys.onReturnPressed: clicked()
    Keys.onEnterPressed: clicked()
    Keys.onMenuPressed: menuRequested(Qt.point(row.width / 2, row.height))
    onPressAndHold: menuRequested(Qt.point(pressX, pressY))

    TapHandler {
        acceptedButtons: Qt.RightButton
        onTapped: eventPoint => row.menuRequested(eventPoint.position)
    }

    contentItem: RowLayout {
        spacing: 10

        Item {
            implicitWidth: 34
            implicitHeight: 34
            RoundedImage {
                objectName: "friendPicture"
                visible: row.hasAvatar
                anchors.fill: parent
                radius: 17
                image: row.avatar
            }
            AppAvatar {
                visible: !row.hasAvatar
                name: row.displayName
                size: 34
                online: row.online
            }
        }
        Column {
            Layout.fillWidth: true
            spacing: 2
            Text {
                objectName: "friendName"
                width: parent.width
                text: row.displayName
                textFormat: Text.PlainText
                elide: Text.ElideRight
                maximumLineCount: 1
                font: Theme.font(14, Font.Medium)
                color: Theme.scheme.onSurface
            }
            Text {
                text: row.online ? "在线" : "离线"
                font: Theme.font(12)
                color: Theme.colors.textSecondary
            }
        }
        AppIcon {
            name: "chevron_right"
            size: 20
            color: Theme.colors.textSecondary
        }
    }

    background: Rectangle {
        radius: 10
        color: row.hovered || row.down ? Theme.colors.hover : "transparent"

        FocusRing {
            visible: row.visualFocus
            radius: parent.radius
        }
    }

    HoverHandler {
        cursorShape: Qt.PointingHandCursor
    }
}
