// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Parlo

// Create an account with an invite code. After success the page goes, uncovering
// the signed-in home the gate beneath already shows.
AuthLayout {
    id: screen

    objectName: "registerScreen"
    property alias form: form

    title: qsTr("创建账号")
    subtitle: qsTr("需要一枚邀请码才能加入")
    backVisible: true
    // The stack gives the page itself the focus; the first field is where typing starts.
    StackView.onActivated: username.forceActiveFocus()

    RegisterScreenState {
        id: form
        appState: AppStateProvider.state
        onRegistered: notice => {
            screen.Toast.show(notice)
            screen.back()
        }
    }

    AppTextField {
        id: username
        objectName: "username"
        placeholderText: qsTr("用户名")
        focus: true
        onAccepted: password.forceActiveFocus()
    }
    AppTextField {
        id: password
        objectName: "password"
        placeholderText: qsTr("密码")
        echoMode: TextInput.Password
        onAccepted: inviteCode.forceActiveFocus()
    }
    AppTextField {
        id: inviteCode
        objectName: "inviteCode"
        placeholderText: qsTr("邀请码")
        onAccepted: form.submit(username.text, password.text, inviteCode.text)
    }
    AuthError {
        objectName: "errorLine"
        visible: form.error !== ""
        message: form.error
    }
    AppButton {
        objectName: "submit"
        Layout.topMargin: 8
        text: qsTr("注册")
        busy: form.busy
        // Left enabled while busy, so that it keeps the focus: the form ignores repeats.
        onClicked: form.submit(username.text, password.text, inviteCode.text)
    }
}
