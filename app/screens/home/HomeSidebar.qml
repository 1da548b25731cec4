// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Parlo

// The wide layout's left column: brand, actions, the conversations and the user.
Rectangle {
    id: sidebar

    required property HomeScreenState home

    signal addFriendRequested()
    signal accountRequested()

    color: Theme.colors.sidebar

    // The keyboard starts at the open conversation's row, or at the search.
    function takeFocus() {
        for (let i = 0; i < list.count; ++i) {
            const row = list.itemAtIndex(i)
            if (row && row.selected) {
                list.currentIndex = i
                list.forceActiveFocus(Qt.OtherFocusReason)
                return
            }
        }
        search.forceActiveFocus(Qt.OtherFocusReason)
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.topMargin: 16
        spacing: 4

        Row {
            Layout.leftMargin: 20
            Layout.bottomMargin: 12
            spacing: 10
            BrandMark {
                anchors.verticalCenter: parent.verticalCenter
                size: 28
            }
            AppText {
                anchors.verticalCenter: parent.verticalCenter
                text: "Parlo"
                font: Theme.fonts.of(16.5, Font.Bold, -0.3)
                color: Theme.scheme.onSurface
            }
        }

        SearchField {
            id: search
            Layout.fillWidth: true
            Layout.leftMargin: 12
            Layout.rightMargin: 12
            Layout.bottomMargin: 8
            home: sidebar.home
            matches: list
        }

        HomeNavItem {
            objectName: "addFriend"
            Layout.fillWidth: true
            Layout.leftMargin: 10
            Layout.rightMargin: 10
            iconName: "person_add"
            label: qsTr("添加好友")
            onTap: sidebar.addFriendRequested()
        }
        HomeNavItem {
            objectName: "myDevices"
            Layout.fillWidth: true
            Layout.leftMargin: 10
            Layout.rightMargin: 10
            iconName: "devices"
            label: qsTr("我的设备")
            active: sidebar.home.selectedIsSelf
            onTap: sidebar.home.openMyDevices()
        }

        SectionHeader {
            Layout.fillWidth: true
            Layout.topMargin: 12
            Layout.leftMargin: 10
            Layout.rightMargin: 10
            AppIconButton {
                objectName: "refresh"
                iconName: "refresh"
                iconSize: 16
                implicitWidth: 26
                implicitHeight: 26
                tip: qsTr("刷新")
                onClicked: sidebar.home.refresh()
            }
        }

        ListView {
            id: list
            objectName: "conversationList"
            Accessible.role: Accessible.List
            Accessible.name: qsTr("会话列表")
            Layout.fillWidth: true
            Layout.fillHeight: true
            leftMargin: 10
            rightMargin: 10
            clip: true
            spacing: 2
            boundsBehavior: Flickable.StopAtBounds
            model: sidebar.home.shown
            ScrollBar.vertical: ScrollBar {
                Accessible.name: list.Accessible.name
            }
            delegate: ConversationRow {
                width: ListView.view.width - ListView.view.leftMargin - ListView.view.rightMargin
                focus: ListView.isCurrentItem
                onTap: sidebar.home.activate(index)
            }

            AppText {
                objectName: "emptyText"
                visible: list.count === 0
                anchors.horizontalCenter: parent.horizontalCenter
                y: 24
                width: parent.width - 40
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                text: sidebar.home.shown.query.trim() !== "" ? qsTr("没有匹配的会话") : qsTr("还没有会话，先添加一位好友吧")
                font: Theme.fonts.of(12.5)
                color: Theme.colors.textSecondary
            }
        }

        AppDivider {
            Layout.fillWidth: true
        }

        HoverBox {
            id: footer
            objectName: "userFooter"
            Layout.fillWidth: true
            Layout.margins: 8
            implicitHeight: 48
            borderRadius: 10
            Accessible.role: Accessible.Button
            Accessible.name: AppStateProvider.state.username
            onTap: sidebar.accountRequested()

            RowLayout {
                anchors.fill: parent
                anchors.leftMargin: 10
                anchors.rightMargin: 8
                spacing: 10
                AppAvatar {
                    name: AppStateProvider.state.username
                    size: 28
                }
                AppText {
                    Layout.fillWidth: true
                    text: AppStateProvider.state.username
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    font: Theme.fonts.of(13.5)
                    color: Theme.scheme.onSurface
                }
                AppIcon {
                    name: "chevron_right"
                    size: 18
                    color: Theme.colors.textSecondary
                }
            }
        }
    }
}
