// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import Parlo

// The sign-in screen twice: refusing empty fields, and busy signing in.
Window {
    required property bool dark

    width: 960
    height: 640
    color: Theme.scheme.surface
    Component.onCompleted: {
        Theme.mode = dark ? Theme.Dark : Theme.Light
        refused.form.signIn("alice", "")
        busy.form.signIn("alice", "secret")
    }

    Row {
        anchors.fill: parent
        LoginScreen { id: refused; width: parent.width / 2; height: parent.height }
        LoginScreen { id: busy; width: parent.width / 2; height: parent.height }
    }
}
