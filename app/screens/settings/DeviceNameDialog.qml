// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import QtQuick.Controls.Basic
import Parlo

// Names this device. "保存" or Enter hands back the text as typed.
AppDialog {
    id: dialog

    property string current

    signal submitted(string name)

    objectName: "deviceNameDialog"
    title: qsTr("本机名称")
    preferredWidth: 380
    focus: true
    onAboutToShow: field.showText(current)
    onOpened: field.field.forceActiveFocus()
    onAccepted: submitted(field.text)

    AppCountedField {
        id: field
        objectName: "deviceNameField"
        width: dialog.availableWidth
        maximumLength: 24
        placeholderText: qsTr("给这台设备起个备注名")
        help: qsTr("仅在本软件内显示，不会修改系统主机名")
        onAccepted: dialog.accept()
    }

    actions: [
        AppTextButton {
            objectName: "cancel"
            text: qsTr("取消")
            DialogButtonBox.buttonRole: DialogButtonBox.RejectRole
        },
        AppTextButton {
            objectName: "save"
            text: qsTr("保存")
            DialogButtonBox.buttonRole: DialogButtonBox.AcceptRole
        }
    ]
}
