// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import Parlo

// An entry of the sidebar: icon and label, lit while `active`.
HoverBox {
    id: item

    property string iconName
    property string label
    property bool active: false

    implicitHeight: 40
    borderRadius: 10
    selected: active
    Accessible.role: Accessible.Button
    Accessible.name: label

    Row {
        anchors.verticalCenter: parent.verticalCenter
        x: 10
        spacing: 10

        AppIcon {
            anchors.verticalCenter: parent.verticalCenter
            name: item.iconName
            size: 20
            color: Theme.scheme.onSurface
            opacity: item.active ? 1 : 0.7
        }
        AppText {
            anchors.verticalCenter: parent.verticalCenter
            text: item.label
            font: Theme.fonts.of(14, item.active ? Font.DemiBold : Font.Medium)
            color: Theme.scheme.onSurface
        }
    }
}
