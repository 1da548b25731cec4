// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Parlo

// The narrow layout: an app bar over one list that can be pulled to refresh.
Rectangle {
    id: compact

    required property HomeScreenState home

    signal addFriendRequested()
    signal accountRequested()

    color: Theme.scheme.surface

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

    Item {
        id: appBar
        width: parent.width
        height: Theme.styles.appBarHeight

        RowLayout {
            anchors.fill: parent
            anchors.leftMargin: 14
            anchors.rightMargin: 10
            spacing: 12

            HoverBox {
                objectName: "accountAvatar"
                implicitWidth: 30
                implicitHeight: 30
                borderRadius: 15
                Accessible.name: AppStateProvider.state.username
                onTap: compact.accountRequested()
                AppAvatar {
                    name: AppStateProvider.state.username
                    size: 30
                }
            }
            AppText {
                Layout.fillWidth: true
                text: "Parlo"
                font: Theme.styles.appBarTitle
                color: Theme.scheme.onSurface
            }
            AppIconButton {
                objectName: "myDevicesButton"
                iconName: "devices"
                tip: qsTr("我的设备")
                onClicked: compact.home.openMyDevices()
            }
            AppIconButton {
                objectName: "addFriendButton"
                iconName: "person_add"
                tip: qsTr("添加好友")
                onClicked: compact.addFriendRequested()
            }
        }
    }

    SearchField {
        id: search
        anchors.top: appBar.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.margins: 12
        anchors.topMargin: 4
        home: compact.home
        matches: list
    }

    ListView {
        id: list
        objectName: "compactList"
        Accessible.role: Accessible.List
        Accessible.name: qsTr("会话列表")

        // Set by a pull, cleared when the refresh it started has ended.
        property bool pulled: false
        readonly property bool loading: AppStateProvider.state.loading
        readonly property real pullDistance: Math.max(0, -verticalOvershoot)

        anchors.top: search.bottom
        anchors.topMargin: 8
        anchors.bottom: parent.bottom
        width: parent.width
        leftMargin: 12
        rightMargin: 12
        spacing: 2
        clip: true
        boundsBehavior: Flickable.DragOverBounds
        model: compact.home.shown
        ScrollBar.vertical: ScrollBar {
            Accessible.name: list.Accessible.name
        }

        onLoadingChanged: if (!loading) pulled = false
        onDragEnded: if (pullDistance > 64) {
            pulled = true
            compact.home.refresh()
        }

        header: Column {
            width: ListView.view.width - ListView.view.leftMargin - ListView.view.rightMargin
            topPadding: 4
            spacing: 12

            HoverBox {
                id: devicesCard
                objectName: "myDevicesCard"
                width: parent.width
                implicitHeight: 64
                borderRadius: 12
                Accessible.role: Accessible.Button
                Accessible.name: qsTr("我的设备")
                onTap: compact.home.openMyDevices()

                Rectangle {
                    anchors.fill: parent
                    radius: 12
                    color: devicesCard.hovered ? "transparent" : Theme.colors.fill
                }
                RowLayout {
                    anchors.fill: parent
                    anchors.leftMargin: 14
                    anchors.rightMargin: 10
                    spacing: 12
                    AppIcon {
                        name: "devices"
                        size: 22
                        color: Theme.scheme.onSurface
                    }
                    Column {
                        Layout.fillWidth: true
                        spacing: 2
                        AppText {
                            text: qsTr("我的设备")
                            font: Theme.fonts.of(14.5, Font.Medium)
                            color: Theme.scheme.onSurface
                        }
                        AppText {
                            width: parent.width
                            text: qsTr("在同一账号的设备之间传输消息")
                            elide: Text.ElideRight
                            font: Theme.fonts.of(12)
                            color: Theme.colors.textSecondary
                        }
                    }
                    AppIcon {
                        name: "chevron_right"
                        size: 20
                        color: Theme.colors.textSecondary
                    }
                }
            }

            SectionHeader {
                width: parent.width
                Spinner {
                    objectName: "loadingSpinner"
                    visible: list.loading
                    width: 14
                    height: 14
                    strokeWidth: 1.6
                }
            }
        }

        delegate: ConversationRow {
            width: ListView.view.width - ListView.view.leftMargin - ListView.view.rightMargin
            focus: ListView.isCurrentItem
            onTap: compact.home.activate(index)
        }

        footer: AppText {
            objectName: "emptyText"
            visible: list.count === 0
            width: ListView.view.width - ListView.view.leftMargin - ListView.view.rightMargin
            topPadding: 20
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            text: compact.home.shown.query.trim() !== "" ? qsTr("没有匹配的会话") : qsTr("还没有会话，点右上角添加好友")
            font: Theme.fonts.of(13)
            color: Theme.colors.textSecondary
        }
    }

    // The pull indicator, over the list's top edge.
    Spinner {
        objectName: "pullIndicator"
        anchors.horizontalCenter: parent.horizontalCenter
        y: list.y + Math.min(list.pullDistance, 64) / 2 - height / 2 + 8
        visible: list.pullDistance > 0 || (list.pulled && list.loading)
        opacity: list.pulled ? 1 : Math.min(1, list.pullDistance / 64)
    }
}
