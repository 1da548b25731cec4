// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import Parlo

// One action of the welcome panel: an outlined tile with icon and label.
HoverBox {
    id: tile

    property string iconName
    property string label

    implicitWidth: 150
    implicitHeight: 92
    borderRadius: 12
    Accessible.role: Accessible.Button
    Accessible.name: label

    Rectangle {
        anchors.fill: parent
        radius: 12
        color: "transparent"
        border.width: 1
        border.color: Theme.colors.border
    }
    Column {
        anchors.centerIn: parent
        spacing: 8
        AppIcon {
            anchors.horizontalCenter: parent.horizontalCenter
            name: tile.iconName
            size: 24
            color: Theme.scheme.onSurface
        }
        AppText {
            anchors.horizontalCenter: parent.horizontalCenter
            text: tile.label
            font: Theme.fonts.of(14, Font.Medium)
            color: Theme.scheme.onSurface
        }
    }
}
