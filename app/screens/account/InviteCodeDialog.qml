// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Parlo

// The invite codes just claimed, each in a box with its own copy button.
AppDialog {
    id: dialog

    property var codes: []

    function show(claimed) {
        codes = claimed
        open()
    }

    objectName: "inviteCodeDialog"
    title: qsTr("邀请码")
    preferredWidth: 360
    focus: true
    onOpened: closeButton.forceActiveFocus()

    ColumnLayout {
        width: dialog.availableWidth
        spacing: 10

        AppText {
            Layout.fillWidth: true
            text: qsTr("分享给好友即可注册，用后失效。")
            wrapMode: Text.Wrap
            font: Theme.fonts.of(13)
            color: Theme.colors.textSecondary
        }

        Repeater {
            model: dialog.codes

            Rectangle {
                id: box
                objectName: "inviteCodeBox"
                required property string modelData

                Layout.fillWidth: true
                implicitHeight: 56
                radius: 12
                color: Theme.colors.fill

                RowLayout {
                    anchors.fill: parent
                    anchors.leftMargin: 16
                    anchors.rightMargin: 8
                    spacing: 8
                    TextEdit {
                        objectName: "inviteCode"
                        Layout.fillWidth: true
                        text: box.modelData
                        textFormat: TextEdit.PlainText
                        readOnly: true
                        selectByMouse: true
                        activeFocusOnPress: false
                        font: Theme.fonts.of(18, Font.Bold, 2.0)
                        color: Theme.scheme.onSurface
                        selectionColor: Theme.colors.accent
                        selectedTextColor: Theme.colors.onAccent
                        clip: true
                        Accessible.role: Accessible.StaticText
                        Accessible.name: text
                    }
                    AppIconButton {
                        objectName: "copyCode"
                        iconName: "content_copy"
                        iconSize: 18
                        tip: qsTr("复制")
                        // Each copy button says which code it copies.
                        Accessible.name: qsTr("复制邀请码 %1").arg(box.modelData)
                        onClicked: if (Clipboard.copy(box.modelData) && dialog.visible)
                            dialog.Toast.show(qsTr("已复制"))
                    }
                }
            }
        }
    }

    actions: [
        AppTextButton {
            id: closeButton
            objectName: "close"
            text: qsTr("关闭")
            DialogButtonBox.buttonRole: DialogButtonBox.RejectRole
        }
    ]
}
