// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import QtQuick.Controls.Basic
import Parlo

// A small round button showing one icon; `tip` is its tooltip, shown on hover and
// on keyboard focus, and its accessible name. A press puts the tip away until the
// pointer leaves: what the press opens (a file dialog, a menu) is not covered by it.
Button {
    id: button

    property string iconName
    property real iconSize: 20
    property color iconColor: Theme.scheme.onSurface
    property string tip
    property bool tipDismissed: false

    implicitWidth: 32
    implicitHeight: 32
    padding: 0
    Accessible.role: Accessible.Button
    Accessible.name: tip
    // Space presses a button already; Enter does as well. A reader's press comes to the
    // function: a press handler would list the action twice.
    function accessiblePressAction() { clicked() }
    Keys.onReturnPressed: clicked()
    Keys.onEnterPressed: clicked()
    onPressed: tipDismissed = true
    onHoveredChanged: if (!hovered) tipDismissed = false

    contentItem: AppIcon {
        name: button.iconName
        size: button.iconSize
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        color: button.iconColor
    }

    background: Rectangle {
        radius: width / 2
        color: button.hovered || button.down ? Theme.colors.hover : "transparent"

        FocusRing {
            visible: button.visualFocus
            radius: parent.radius
        }
    }

    AppToolTip {
        visible: (button.hovered || button.visualFocus) && button.tip !== "" && !button.tipDismissed
        text: button.tip
    }

    HoverHandler {
        cursorShape: Qt.PointingHandCursor
    }
}
