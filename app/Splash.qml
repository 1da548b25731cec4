// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import Parlo

// Start-up view: the brand mark and a small spinner, nothing else.
Item {
    objectName: "splash"

    Column {
        anchors.centerIn: parent
        spacing: 20

        BrandMark {
            anchors.horizontalCenter: parent.horizontalCenter
            size: 48
        }
        Spinner {
            anchors.horizontalCenter: parent.horizontalCenter
            width: 22
            height: 22
            strokeWidth: 2.2
            color: Qt.alpha(Theme.scheme.onSurface, 0.35)
        }
    }
}
