// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Parlo

// The safety number of the chat with one friend, as digits and as a QR code, for
// comparing with the friend's own screen; "标记为已核对" notes that they match.
AppDialog {
    id: dialog

    property double peerId
    property string peerName

    objectName: "safetyNumberDialog"
    title: qsTr("安全码")
    preferredWidth: 400
    focus: true

    SafetyNumberState {
        id: safety
        appState: AppStateProvider.state
        peerId: dialog.peerId
    }

    ColumnLayout {
        width: dialog.availableWidth
        spacing: 16

        AppText {
            Layout.fillWidth: true
            text: qsTr("与 %1 核对：双方看到的数字相同，说明消息只有你们两人能读。").arg(dialog.peerName)
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font: Theme.fonts.of(13)
            color: Theme.colors.textSecondary
        }

        Grid {
            objectName: "safetyDigits"
            Layout.alignment: Qt.AlignHCenter
            columns: 4
            columnSpacing: 18
            rowSpacing: 8
            Accessible.role: Accessible.StaticText
            Accessible.name: safety.groups.join(" ")

            Repeater {
                model: safety.groups
                delegate: AppText {
                    required property string modelData
                    text: modelData
                    textFormat: Text.PlainText
                    font.family: "monospace"
                    font.pixelSize: 18
                    color: Theme.scheme.onSurface
                }
            }
        }

        QrCode {
            objectName: "safetyQr"
            Layout.alignment: Qt.AlignHCenter
            Layout.preferredWidth: 184
            Layout.preferredHeight: 184
            text: safety.digits
        }

        Row {
            objectName: "verifiedNote"
            Layout.alignment: Qt.AlignHCenter
            visible: safety.verified
            spacing: 6
            AppIcon {
                anchors.verticalCenter: parent.verticalCenter
                name: "verified_user"
                size: 18
                color: "#34C759"
            }
            AppText {
                anchors.verticalCenter: parent.verticalCenter
                text: qsTr("已核对")
                textFormat: Text.PlainText
                font: Theme.fonts.of(13, Font.Medium)
                color: Theme.scheme.onSurface
            }
        }
    }

    actions: [
        AppTextButton {
            objectName: "close"
            text: qsTr("关闭")
            DialogButtonBox.buttonRole: DialogButtonBox.RejectRole
        },
        AppTextButton {
            objectName: "markVerified"
            text: qsTr("标记为已核对")
            visible: !safety.verified && safety.digits.length > 0
            DialogButtonBox.buttonRole: DialogButtonBox.ActionRole
            onClicked: safety.markVerified()
        }
    ]
}
