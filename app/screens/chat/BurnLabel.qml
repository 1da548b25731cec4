// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import Parlo

// Says that the texts sent now burn after reading.
Rectangle {
    implicitWidth: words.implicitWidth + 16
    implicitHeight: words.implicitHeight + 6
    radius: height / 2
    color: Qt.alpha(words.color, 0.12)

    AppText {
        id: words
        objectName: "burnWords"
        anchors.centerIn: parent
        text: qsTr("阅后即焚")
        textFormat: Text.PlainText
        font: Theme.fonts.of(12, Font.DemiBold)
        color: Theme.marks.warning
    }
}
