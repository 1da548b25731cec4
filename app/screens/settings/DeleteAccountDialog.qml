// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Parlo

// Deleting the account asks for the user name as the last word; the screen
// compares it. Enter in the field or "确认注销" hands the text back.
AppDialog {
    id: dialog

    property string username

    signal confirmed(string typed)

    objectName: "deleteAccountDialog"
    title: qsTr("注销账号")
    preferredWidth: 380
    focus: true
    onAboutToShow: field.clear()
    onOpened: field.forceActiveFocus()
    onAccepted: confirmed(field.text)

    ColumnLayout {
        width: dialog.availableWidth
        spacing: 12

        AppText {
            Layout.fillWidth: true
            text: qsTr("账号下的好友、消息与邀请码都会被永久删除，且无法恢复。")
            wrapMode: Text.Wrap
            font: Theme.fonts.of(14)
            color: Theme.scheme.onSurface
        }
        AppText {
            objectName: "deleteAccountPrompt"
            Layout.fillWidth: true
            text: qsTr("请输入用户名 %1 以确认：").arg(dialog.username)
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font: Theme.fonts.of(13)
            color: Theme.colors.textSecondary
        }
        AppTextField {
            id: field
            objectName: "deleteAccountField"
            Layout.fillWidth: true
            placeholderText: qsTr("用户名")
            Accessible.name: qsTr("用户名")
            onAccepted: dialog.accept()
        }
    }

    actions: [
        AppTextButton {
            objectName: "cancel"
            text: qsTr("取消")
            DialogButtonBox.buttonRole: DialogButtonBox.RejectRole
        },
        AppButton {
            objectName: "confirm"
            Layout.fillWidth: false
            implicitWidth: 104
            implicitHeight: 38
            text: qsTr("确认注销")
            danger: true
            DialogButtonBox.buttonRole: DialogButtonBox.AcceptRole
        }
    ]
}
