// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import Parlo

// Above the oldest message: a small spinner while the page before it loads, and a
// word once there is nothing before it.
Item {
    property bool loading
    property bool atBeginning

    implicitHeight: 36

    Spinner {
        objectName: "earlierSpinner"
        anchors.centerIn: parent
        width: 18
        height: 18
        visible: parent.loading
        Accessible.role: Accessible.Animation
        Accessible.name: qsTr("正在加载更早的消息")
    }
    AppText {
        objectName: "noEarlierMessages"
        anchors.centerIn: parent
        visible: parent.atBeginning && !parent.loading
        text: qsTr("没有更早的消息")
        font: Theme.fonts.of(12)
        color: Theme.colors.textSecondary
    }
}
