// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import QtQuick.Layouts
import Parlo

// Above the input row while the peer's identity key differs from the pinned one.
// Reading and writing go on; "我知道了" pins the new key.
Rectangle {
    id: banner

    signal safetyNumberRequested()
    signal acknowledged()

    objectName: "keyChangeBanner"
    implicitHeight: content.implicitHeight + 16
    color: Theme.dark ? Qt.rgba(1, 0.58, 0, 0.16) : Qt.rgba(1, 0.58, 0, 0.12)
    Accessible.role: Accessible.AlertMessage
    Accessible.name: message.text

    RowLayout {
        id: content
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        anchors.leftMargin: 20
        anchors.rightMargin: 12
        spacing: 10

        AppIcon {
            name: "gpp_maybe"
            size: 22
            color: Theme.marks.warning
        }
        AppText {
            id: message
            objectName: "keyChangeText"
            Layout.fillWidth: true
            text: qsTr("对方的安全密钥已变化，请核对安全码后再发送重要内容。")
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font: Theme.fonts.of(13)
            color: Theme.scheme.onSurface
        }
        AppTextButton {
            objectName: "showSafetyNumber"
            text: qsTr("查看安全码")
            Accessible.name: text
            onClicked: banner.safetyNumberRequested()
        }
        AppTextButton {
            objectName: "acknowledgeKeyChange"
            text: qsTr("我知道了")
            Accessible.name: text
            onClicked: banner.acknowledged()
        }
    }
}
