// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Parlo

// One action of the account drawer: icon and label, red when `danger`.
AbstractButton {
    id: item

    property string iconName
    property bool danger: false

    implicitHeight: 42
    leftPadding: 14
    rightPadding: 14
    Accessible.role: Accessible.Button
    Accessible.name: text
    function accessiblePressAction() { clicked() }
    Keys.onReturnPressed: clicked()
    Keys.onEnterPressed: clicked()

    contentItem: RowLayout {
        spacing: 12
        AppIcon {
            name: item.iconName
            size: 18
            color: item.danger ? Theme.danger : Theme.scheme.onSurface
        }
        AppText {
            Layout.fillWidth: true
            text: item.text
            textFormat: Text.PlainText
            elide: Text.ElideRight
            font: Theme.fonts.of(14)
            color: item.danger ? Theme.danger : Theme.scheme.onSurface
        }
    }

    background: Rectangle {
        radius: 10
        color: item.hovered || item.down ? Theme.colors.hover : "transparent"

        FocusRing {
            visible: item.visualFocus
            radius: parent.radius
        }
    }

    HoverHandler {
        cursorShape: Qt.PointingHandCursor
    }
}
