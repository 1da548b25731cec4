// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import Parlo

// One glyph of the Material Icons font, named by its ligature ("devices", "person_add").
Text {
    property string name
    property real size: 20

    text: name
    color: Theme.colors.textPrimary
    font.family: "Material Icons"
    font.pixelSize: size
    textFormat: Text.PlainText
    Accessible.ignored: true
}
