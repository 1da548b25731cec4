// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import QtQuick.Controls.Basic
import Parlo

// A secondary action: text only, lit while hovered. A `danger` one (a deletion)
// is red and bolder.
Button {
    id: button

    property bool danger: false

    font: Theme.styles.textButtonLabel
    Accessible.role: Accessible.Button
    Accessible.name: text
    // Space presses a button already; Enter does as well.
    function accessiblePressAction() { clicked() }
    Keys.onReturnPressed: clicked()
    Keys.onEnterPressed: clicked()
    padding: 8
    leftPadding: 12
    rightPadding: 12

    contentItem: Text {
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        text: button.text
        textFormat: Text.PlainText
        font.family: button.font.family
        font.pixelSize: button.font.pixelSize
        font.weight: button.danger ? Font.DemiBold : button.font.weight
        color: button.danger ? Theme.danger : Theme.scheme.onSurface
        opacity: button.enabled ? 1 : 0.4
    }

    background: Rectangle {
        implicitHeight: 36
        radius: 8
        color: button.hovered || button.down ? Theme.colors.hover : "transparent"

        FocusRing {
            visible: button.visualFocus
            radius: parent.radius
        }
    }
}
