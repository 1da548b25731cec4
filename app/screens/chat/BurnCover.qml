// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import Parlo

// A received burn-after-read text before it is opened: the text stays hidden
// until a click opens it.
AppText {
    id: cover

    required property color textColor
    signal revealRequested

    objectName: "burnCover"
    padding: 12
    leftPadding: 14
    rightPadding: 14
    textFormat: Text.PlainText
    font: {
        const f = Theme.fonts.of(15)
        f.italic = true
        return f
    }
    color: Qt.rgba(textColor.r, textColor.g, textColor.b, 0.9)
    Accessible.role: Accessible.Button
    Accessible.name: text
    activeFocusOnTab: true
    function accessiblePressAction() { revealRequested() }
    Keys.onSpacePressed: revealRequested()
    Keys.onReturnPressed: revealRequested()
    Keys.onEnterPressed: revealRequested()

    FocusRing {
        visible: cover.activeFocus
        radius: 12
    }

    TapHandler {
        onTapped: cover.revealRequested()
    }
    HoverHandler {
        cursorShape: Qt.PointingHandCursor
    }
}
