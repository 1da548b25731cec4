// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import Parlo

// The one question before sending to a friend whose key changed since it was pinned.
ConfirmDialog {
    objectName: "keyChangeSendConfirm"
    text: qsTr("对方的安全密钥已变化，仍要发送吗？")
    confirmText: qsTr("仍然发送")
}
