// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Parlo

// One friend: face, name and presence. A tap chooses the friend; a secondary
// click, a long press, the menu key or the "更多" button shown on hover and focus
// asks for the row's menu. The row and "更多" are two buttons side by side.
FocusScope {
    id: row

    required property double friendId
    required property string displayName
    required property bool online
    required property bool hasAvatar
    required property var avatar
    // Its menu is open: "更多" stays, to take the focus back when the menu goes.
    property bool menuOpen: false

    signal clicked
    // Where the menu opens: the pointer's position, or below the row or its "更多" from the keyboard.
    signal menuRequested(point at)

    objectName: "friendRow"
    implicitHeight: 54

    HoverHandler {
        id: hover
    }

    AbstractButton {
        id: body
        anchors.fill: parent
        focus: true
        leftPadding: 10
        rightPadding: 8
        Accessible.role: Accessible.Button
        //: A friend's name, then whether they are online.
        Accessible.name: qsTr("%1，%2").arg(row.displayName).arg(row.online ? qsTr("在线") : qsTr("离线"))
        function accessiblePressAction() { clicked() }
        Keys.onReturnPressed: clicked()
        Keys.onEnterPressed: clicked()
        // The menu key or Shift+F10, as everywhere on the desktop.
        Keys.onPressed: event => {
            if (event.key === Qt.Key_Menu || (event.key === Qt.Key_F10 && event.modifiers & Qt.ShiftModifier)) {
                row.menuRequested(Qt.point(row.width / 2, row.height))
                event.accepted = true
            }
        }
        onClicked: row.clicked()
        onPressAndHold: row.menuRequested(Qt.point(pressX, pressY))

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
                // qsTr("更多") takes its place while shown.
                opacity: more.visible ? 0 : 1
                name: "chevron_right"
                size: 20
                color: Theme.colors.textSecondary
            }
        }

        background: Rectangle {
            radius: 10
            color: hover.hovered || body.down ? Theme.colors.hover : "transparent"

            FocusRing {
                visible: body.visualFocus
                radius: parent.radius
            }
        }

        HoverHandler {
            cursorShape: Qt.PointingHandCursor
        }
    }

    AppIconButton {
        id: more
        objectName: "friendMore"
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        // Centred where the chevron is.
        anchors.rightMargin: 2
        visible: hover.hovered || row.activeFocus || row.menuOpen
        iconName: "more_horiz"
        tip: qsTr("更多")
        onClicked: row.menuRequested(Qt.point(x + width / 2, y + height))
    }
}
