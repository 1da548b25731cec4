// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import Parlo

// The on/off mark of a setting that is switched rather than opened.
Rectangle {
    id: mark

    property bool on: false

    implicitWidth: 38
    implicitHeight: 22
    radius: height / 2
    color: on ? Theme.colors.accent : Theme.colors.border

    Rectangle {
        width: mark.height - 4
        height: width
        radius: width / 2
        x: mark.on ? mark.width - width - 2 : 2
        anchors.verticalCenter: parent.verticalCenter
        color: "white"
        Behavior on x {
            NumberAnimation { duration: 120 }
        }
    }
}
