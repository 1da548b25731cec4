// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import Parlo

// Stands for another of the user's own devices where a person would have an avatar.
Rectangle {
    property real size: 34

    implicitWidth: size
    implicitHeight: size
    radius: size / 2
    color: Theme.colors.fill
    border.width: 1
    border.color: Theme.colors.border

    AppIcon {
        anchors.centerIn: parent
        name: "devices"
        size: parent.size * 0.5
        color: Theme.colors.textSecondary
    }
}
