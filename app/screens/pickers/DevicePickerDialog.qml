// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Parlo

// Picks one of the account's other devices, asked for anew at each opening.
// `picked` carries the device's record; closing without a choice gives nothing.
AppDialog {
    id: dialog

    // This device's name, shown at the top.
    property string deviceName
    readonly property alias request: devices

    signal picked(var record)

    function openFor(name) {
        deviceName = name
        open()
    }

    objectName: "devicePicker"
    title: qsTr("选择设备")
    preferredWidth: 360

    onAboutToShow: devices.open()
    onClosed: devices.close()

    DeviceListState {
        id: devices
        appState: AppStateProvider.state
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 12

        RowLayout {
            Layout.fillWidth: true
            spacing: 12
            AppAvatar {
                name: dialog.deviceName
                size: 34
            }
            Column {
                Layout.fillWidth: true
                AppText {
                    objectName: "thisDeviceName"
                    width: parent.width
                    text: dialog.deviceName
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    font: Theme.fonts.of(14, Font.Medium)
                    color: Theme.colors.textPrimary
                }
                AppText {
                    text: qsTr("本机")
                    textFormat: Text.PlainText
                    font: Theme.fonts.of(12)
                    color: Theme.colors.textSecondary
                }
            }
        }

        AppDivider {
            Layout.fillWidth: true
        }

        Item {
            Layout.fillWidth: true
            implicitHeight: devices.loading ? 64
                            : devices.error.length > 0 ? failure.implicitHeight
                            : list.count === 0 ? empty.implicitHeight
                            : Math.min(list.contentHeight, 280)

            Spinner {
                objectName: "devicesSpinner"
                anchors.centerIn: parent
                visible: devices.loading
            }

            Column {
                id: failure
                width: parent.width
                spacing: 8
                visible: !devices.loading && devices.error.length > 0
                AppText {
                    objectName: "devicesError"
                    width: parent.width
                    text: devices.error
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    font: Theme.fonts.of(13)
                    color: Theme.danger
                }
                AppTextButton {
                    objectName: "retry"
                    text: qsTr("重试")
                    onClicked: devices.fetch()
                }
            }

            AppText {
                id: empty
                objectName: "noDevices"
                width: parent.width
                visible: !devices.loading && devices.error.length === 0 && list.count === 0
                text: qsTr("没有其他在线设备。请在另一台设备登录同一账号并保持在线。")
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font: Theme.fonts.of(13)
                color: Theme.colors.textSecondary
            }

            ListView {
                id: list
                objectName: "deviceRows"
                anchors.fill: parent
                visible: !devices.loading && devices.error.length === 0 && count > 0
                clip: true
                boundsBehavior: Flickable.StopAtBounds
                model: devices.devices
                ScrollBar.vertical: ScrollBar {
                    Accessible.name: dialog.title
                }
                delegate: PickerRow {
                    id: deviceRow
                    required property int index
                    required property string name
                    required property string platformLabel
                    width: ListView.view.width
                    leading: Component {
                        AppAvatar { name: deviceRow.name; size: 34 }
                    }
                    title: name
                    subtitle: platformLabel
                    onTap: {
                        dialog.picked(devices.devices.recordAt(index))
                        dialog.close()
                    }
                }
            }
        }
    }

    actions: [
        AppTextButton {
            objectName: "refresh"
            text: qsTr("刷新")
            visible: !devices.loading
            DialogButtonBox.buttonRole: DialogButtonBox.ActionRole
            onClicked: devices.fetch()
        },
        AppTextButton {
            objectName: "close"
            text: qsTr("关闭")
            DialogButtonBox.buttonRole: DialogButtonBox.RejectRole
        }
    ]
}
