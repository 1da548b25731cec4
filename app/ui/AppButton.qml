// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Parlo

// The main action of a form: full width, primary colour (red when `danger`).
// While `busy` it shows a small spinner instead of its caption.
Button {
    id: button

    property bool busy: false
    property bool danger: false

    Layout.fillWidth: true
    implicitHeight: Theme.styles.buttonHeight
    font: Theme.styles.buttonLabel
    Accessible.role: Accessible.Button
    Accessible.name: text
    // Space presses a button already; Enter does as well.
    function accessiblePressAction() { clicked() }
    Keys.onReturnPressed: clicked()
    Keys.onEnterPressed: clicked()

    contentItem: Item {
        Text {
            anchors.fill: parent
            visible: !button.busy
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
            text: button.text
            textFormat: Text.PlainText
            elide: Text.ElideRight
            font: button.font
            color: button.danger ? Theme.marks.onDanger : Theme.scheme.onPrimary
        }
        Spinner {
            anchors.centerIn: parent
            visible: button.busy
            width: 20
            height: 20
            strokeWidth: 2.2
            color: Theme.scheme.onPrimary
        }
    }

    background: Rectangle {
        radius: Theme.styles.buttonRadius
        color: button.danger ? Theme.danger : Theme.scheme.primary
        opacity: !button.enabled && !button.busy ? 0.4 : button.down ? 0.8 : button.hovered ? 0.9 : 1

        // Outside the button, in a colour that stands out from both the button and the page.
        FocusRing {
            anchors.margins: -3
            visible: button.visualFocus
            radius: parent.radius + 3
            border.color: Theme.marks.buttonRing
        }
    }
}
