// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import Parlo

// The "会话" label above the conversations; what sits at its right end is up to the layout.
Item {
    default property alias trailing: end.data

    implicitHeight: 32

    AppText {
        anchors.left: parent.left
        anchors.leftMargin: 10
        anchors.verticalCenter: parent.verticalCenter
        text: qsTr("会话")
        font: Theme.fonts.of(12, Font.DemiBold, 0.4)
        color: Theme.colors.textSecondary
    }
    Item {
        id: end
        anchors.right: parent.right
        anchors.rightMargin: 4
        anchors.verticalCenter: parent.verticalCenter
        width: childrenRect.width
        height: childrenRect.height
    }
}
