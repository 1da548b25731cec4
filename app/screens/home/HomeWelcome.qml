// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import Parlo

// What the wide layout shows while no conversation is open.
Rectangle {
    id: welcome

    signal myDevicesRequested()
    signal addFriendRequested()

    color: Theme.scheme.surface

    Column {
        anchors.centerIn: parent
        spacing: 0

        BrandMark {
            anchors.horizontalCenter: parent.horizontalCenter
            size: 54
        }
        AppText {
            anchors.horizontalCenter: parent.horizontalCenter
            topPadding: 20
            text: qsTr("有什么要传输的？")
            font: Theme.fonts.of(24, Font.DemiBold)
            color: Theme.scheme.onSurface
        }
        AppText {
            anchors.horizontalCenter: parent.horizontalCenter
            topPadding: 8
            bottomPadding: 28
            text: qsTr("端到端加密 · 消息与文件仅收发双方可见")
            font: Theme.fonts.of(14)
            color: Theme.colors.textSecondary
        }
        Row {
            anchors.horizontalCenter: parent.horizontalCenter
            spacing: 12
            WelcomeTile {
                objectName: "welcomeMyDevices"
                iconName: "devices"
                label: qsTr("我的设备")
                onTap: welcome.myDevicesRequested()
            }
            WelcomeTile {
                objectName: "welcomeAddFriend"
                iconName: "person_add"
                label: qsTr("添加好友")
                onTap: welcome.addFriendRequested()
            }
        }
    }
}
