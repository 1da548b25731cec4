// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Parlo

// One setting: icon, title, an optional grey value line and a chevron. A
// `danger` entry draws its icon and title in red; a `checkable` one shows a
// switch in place of the chevron.
AbstractButton {
    id: entry

    property string iconName
    property string value
    property bool danger: false

    implicitHeight: value.length > 0 ? 62 : 52
    leftPadding: 16
    rightPadding: 12
    Accessible.role: Accessible.Button
    Accessible.name: text
    Accessible.description: value
    Accessible.checkable: checkable
    Accessible.checked: checked
    function accessiblePressAction() { activate() }
    Keys.onReturnPressed: activate()
    Keys.onEnterPressed: activate()

    // What a click does, for the keyboard and screen readers: a switch flips first.
    function activate() {
        if (checkable) {
            toggle()
            toggled()
        }
        clicked()
    }

    contentItem: RowLayout {
        spacing: 14
        AppIcon {
            name: entry.iconName
            size: 22
            color: entry.danger ? Theme.danger : Theme.scheme.onSurface
        }
        Column {
            Layout.fillWidth: true
            spacing: 2
            AppText {
                width: parent.width
                text: entry.text
                textFormat: Text.PlainText
                elide: Text.ElideRight
                font: Theme.fonts.of(14.5)
                color: entry.danger ? Theme.danger : Theme.scheme.onSurface
            }
            AppText {
                objectName: "entryValue"
                visible: entry.value.length > 0
                width: parent.width
                text: entry.value
                textFormat: Text.PlainText
                elide: Text.ElideMiddle
                maximumLineCount: 1
                font: Theme.fonts.of(12.5)
                color: Theme.colors.textSecondary
            }
        }
        AppIcon {
            name: "chevron_right"
            visible: !entry.checkable
            size: 20
            color: Theme.colors.textSecondary
        }
        SwitchMark {
            objectName: "switchMark"
            visible: entry.checkable
            on: entry.checked
        }
    }

    background: Rectangle {
        radius: 10
        color: entry.hovered || entry.down ? Theme.colors.hover : "transparent"

        FocusRing {
            visible: entry.visualFocus
            radius: parent.radius
        }
    }

    HoverHandler {
        cursorShape: Qt.PointingHandCursor
    }
}
