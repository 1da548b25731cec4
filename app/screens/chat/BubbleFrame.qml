// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick

// A message bubble's rounded frame whose bottom corner on the sender's side is
// much less rounded: a rounded rectangle with that corner covered by the corner
// of a less rounded one. Made of plain rectangles, so that no bubble keeps a
// picture of itself in memory.
Item {
    id: frame

    property bool mine
    property color fillColor
    property color borderColor: "transparent"
    property real borderWidth: 0

    readonly property real round: Math.min(20, width / 2, height / 2)

    Rectangle {
        anchors.fill: parent
        radius: frame.round
        color: frame.fillColor
        border.color: frame.borderColor
        border.width: frame.borderWidth
    }

    Item {
        x: frame.mine ? frame.width - frame.round : 0
        y: frame.height - frame.round
        width: frame.round
        height: frame.round
        clip: true

        Rectangle {
            x: frame.mine ? -frame.round : 0
            y: -frame.round
            width: 2 * frame.round
            height: 2 * frame.round
            radius: Math.min(6, frame.round)
            color: frame.fillColor
            border.color: frame.borderColor
            border.width: frame.borderWidth
        }
    }
}
