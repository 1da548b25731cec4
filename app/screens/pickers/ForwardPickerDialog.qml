// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Parlo

// Picks where a message is forwarded: a friend or another device of the account.
// `picked` carries a ForwardTarget; closing without a choice gives nothing.
AppDialog {
    id: dialog

    readonly property alias picker: targets

    signal picked(var target)

    objectName: "forwardPicker"
    title: qsTr("转发到")
    preferredWidth: 340

    onAboutToShow: targets.open()
    onClosed: targets.close()

    ForwardPickerState {
        id: targets
        appState: AppStateProvider.state
    }

    component SectionLabel: AppText {
        textFormat: Text.PlainText
        font: Theme.fonts.of(12, Font.DemiBold)
        color: Theme.colors.textSecondary
        topPadding: 4
        bottomPadding: 4
    }

    Item {
        anchors.fill: parent
        implicitHeight: targets.request.loading ? 64 : Math.min(choices.implicitHeight, 360)

        Spinner {
            objectName: "targetsSpinner"
            anchors.centerIn: parent
            visible: targets.request.loading
        }

        Flickable {
            anchors.fill: parent
            visible: !targets.request.loading
            clip: true
            contentHeight: choices.implicitHeight
            boundsBehavior: Flickable.StopAtBounds
            ScrollBar.vertical: ScrollBar {
                Accessible.name: dialog.title
            }

            Column {
                id: choices
                width: parent.width
                spacing: 2

                SectionLabel {
                    visible: friendRows.count > 0
                    text: qsTr("好友")
                }
                Repeater {
                    id: friendRows
                    // Rows only while shown: a closed picker in every chat would hold one per friend.
                    model: dialog.visible ? targets.friends : null
                    PickerRow {
                        id: friendRow
                        required property int index
                        required property string username
                        required property bool online
                        width: choices.width
                        leading: Component {
                            AppAvatar { name: friendRow.username; size: 32 }
                        }
                        title: username
                        subtitle: online ? qsTr("在线") : qsTr("离线")
                        onTap: {
                            dialog.picked(targets.friendTarget(index))
                            dialog.close()
                        }
                    }
                }

                SectionLabel {
                    visible: deviceRows.count > 0
                    text: qsTr("我的设备")
                }
                Repeater {
                    id: deviceRows
                    model: dialog.visible ? targets.request.devices : null
                    PickerRow {
                        required property int index
                        required property string name
                        width: choices.width
                        title: name
                        leading: Component {
                            DeviceBadge { size: 32 }
                        }
                        subtitle: qsTr("同账号设备")
                        onTap: {
                            dialog.picked(targets.deviceTarget(index))
                            dialog.close()
                        }
                    }
                }

                AppText {
                    objectName: "targetsError"
                    width: choices.width
                    visible: targets.request.error.length > 0
                    topPadding: 6
                    text: targets.request.error
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    font: Theme.fonts.of(12.5)
                    color: Theme.danger
                }

                AppText {
                    objectName: "noTargets"
                    width: choices.width
                    visible: targets.nothingToOffer
                    topPadding: 6
                    text: qsTr("暂无可转发的目标")
                    textFormat: Text.PlainText
                    font: Theme.fonts.of(13)
                    color: Theme.colors.textSecondary
                }
            }
        }
    }

    actions: [
        AppTextButton {
            objectName: "cancel"
            text: qsTr("取消")
            DialogButtonBox.buttonRole: DialogButtonBox.RejectRole
        }
    ]
}
