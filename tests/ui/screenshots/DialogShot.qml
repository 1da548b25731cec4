// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Parlo

// A dialog over a page, as the screens open them.
ApplicationWindow {
    required property bool dark

    width: 560
    height: 400
    color: Theme.scheme.surface
    font: Theme.styles.body
    Component.onCompleted: {
        Theme.mode = dark ? Theme.Dark : Theme.Light
        dialog.open()
    }

    Column {
        x: 24
        y: 24
        spacing: 12
        Repeater {
            model: ["alice", "张三", "Zoe"]
            AppAvatar {
                required property string modelData
                name: modelData
                size: 40
            }
        }
    }

    AppDialog {
        id: dialog
        title: qsTranslate("AddFriendDialog", "添加好友")
        width: 360
        closePolicy: Popup.NoAutoClose

        ColumnLayout {
            anchors.fill: parent
            spacing: 10
            AppTextField {
                placeholderText: qsTranslate("AddFriendDialog", "输入对方用户名")
                focus: true
            }
            AppText {
                text: "用户不存在"
                font: Theme.fonts.of(13)
                color: Theme.danger
            }
        }

        actions: [
            AppTextButton {
                text: qsTranslate("AddFriendDialog", "取消")
                DialogButtonBox.buttonRole: DialogButtonBox.RejectRole
            },
            AppTextButton {
                text: qsTranslate("AddFriendDialog", "添加")
                DialogButtonBox.buttonRole: DialogButtonBox.AcceptRole
            }
        ]
    }
}
