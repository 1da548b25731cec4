// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import QtQuick.Controls.Basic
import Parlo

// The tooltip of an icon button: `AppToolTip { visible: parent.hovered; text: "…" }`.
ToolTip {
    id: tip

    delay: 500
    leftPadding: Theme.styles.tooltipPaddingH
    rightPadding: Theme.styles.tooltipPaddingH
    topPadding: Theme.styles.tooltipPaddingV
    bottomPadding: Theme.styles.tooltipPaddingV
    font: Theme.styles.tooltipText

    contentItem: Text {
        text: tip.text
        textFormat: Text.PlainText
        font: tip.font
        color: Theme.scheme.onPrimary
    }

    background: Rectangle {
        color: Theme.styles.tooltipBackground
        radius: Theme.styles.tooltipRadius
    }
}
