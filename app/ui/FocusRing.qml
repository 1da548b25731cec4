// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import Parlo

// The frame a control draws while it has the keyboard focus, along its inner
// edge so that a clipping list does not cut it. Bind `visible` to the control's
// `visualFocus` (or `activeFocus` where only the keyboard gives focus).
Rectangle {
    objectName: "focusRing"
    anchors.fill: parent
    color: "transparent"
    border.width: 2
    border.color: Theme.styles.fieldFocusBorder
    Accessible.ignored: true
}
