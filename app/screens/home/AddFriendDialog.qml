// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import QtQuick.Controls.Basic
import Parlo

// Asks for the user name of the friend to add. Enter or "添加" submits the text;
// "取消" and Escape close the dialog without a result.
AppDialog {
    id: dialog

    signal submitted(string name)

    objectName: "addFriendDialog"
    title: qsTr("添加好友")
    preferredWidth: 360

    focus: true
    onAboutToShow: field.clear()
    onOpened: field.forceActiveFocus()
    onAccepted: submitted(field.text)

    AppTextField {
        id: field
        objectName: "addFriendField"
        width: parent.width
        focus: true
        placeholderText: qsTr("输入对方用户名")
        Accessible.name: qsTr("输入对方用户名")
        onAccepted: dialog.accept()
    }

    actions: [
        AppTextButton {
            objectName: "cancel"
            text: qsTr("取消")
            DialogButtonBox.buttonRole: DialogButtonBox.RejectRole
        },
        AppTextButton {
            objectName: "submit"
            text: qsTr("添加")
            DialogButtonBox.buttonRole: DialogButtonBox.AcceptRole
        }
    ]
}
