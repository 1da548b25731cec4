// SPDX-License-Identifier: GPL-3.0-or-later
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
    //: A friend's name, then whether they are online.
    Accessible.name: qsTr("%1，%2").arg(displayName).arg(online ? qsTr("在线") : qsTr("离线"))
    Accessible.onPressAction: clicked()
    Keys.onReturnPressed: clicked()
    Keys.onEnterPressed: clicked()
    // The menu key or Shift+F10, as everywhere on the desktop.
    Keys.onPressed: event => {
        if (event.key === Qt.Key_Menu || (event.key === Qt.Key_F10 && event.modifiers & Qt.ShiftModifier)) {
            menuRequested(Qt.point(row.width / 2, row.height))
            event.accepted = true
        }
    }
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
            AppText {
                objectName: "friendName"
                width: parent.width
                text: row.displayName
                textFormat: Text.PlainText
                elide: Text.ElideRight
                maximumLineCount: 1
                font: Theme.fonts.of(14, Font.Medium)
                color: Theme.scheme.onSurface
            }
            AppText {
                text: row.online ? qsTr("在线") : qsTr("离线")
                font: Theme.fonts.of(12)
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
