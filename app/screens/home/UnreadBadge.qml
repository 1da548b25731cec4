// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import Parlo

// The count of unread messages on a conversation row; hidden when there are none.
Rectangle {
    id: badge

    property int count: 0

    visible: count > 0
    implicitWidth: Math.max(height, label.implicitWidth + 10)
    implicitHeight: 18
    radius: height / 2
    color: Theme.danger

    AppText {
        id: label
        anchors.centerIn: parent
        text: badge.count > 99 ? "99+" : badge.count
        font: Theme.fonts.of(11, Font.DemiBold)
        color: Theme.marks.onDanger
    }
}
