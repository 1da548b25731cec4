// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Parlo

// Sign in with user name and password.
AuthLayout {
    id: screen

    objectName: "loginScreen"
    // The state, for the tests and the screenshot program.
    property alias form: form

    signal registerRequested()

    title: qsTr("欢迎回来")
    subtitle: qsTr("登录后继续安全传输")

    LoginScreenState {
        id: form
        appState: AppStateProvider.state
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
        onAccepted: form.signIn(username.text, password.text)
    }
    AuthError {
        objectName: "expiredLine"
        visible: AppStateProvider.state.sessionExpired
        message: qsTr("登录已失效，请重新登录")
    }
    AuthError {
        objectName: "errorLine"
        visible: form.error !== ""
        message: form.error
    }
    AppButton {
        objectName: "submit"
        Layout.topMargin: 8
        text: qsTr("登录")
        busy: form.busy
        // Left enabled while busy, so that it keeps the focus: the form ignores repeats.
        onClicked: form.signIn(username.text, password.text)
    }

    footer: Row {
        spacing: 2
        AppText {
            anchors.verticalCenter: parent.verticalCenter
            text: qsTr("还没有账号？")
            font: Theme.fonts.of(13)
            color: Theme.colors.textSecondary
        }
        AppTextButton {
            objectName: "openRegister"
            text: qsTr("注册")
            onClicked: screen.registerRequested()
        }
    }
}
