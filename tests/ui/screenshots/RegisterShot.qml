// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import Parlo

// The registration page twice: refusing a missing invite code, and busy registering.
Window {
    required property bool dark

    width: 960
    height: 640
    color: Theme.scheme.surface
    Component.onCompleted: {
        Theme.mode = dark ? Theme.Dark : Theme.Light
        refused.form.submit("alice", "secret", "")
        busy.form.submit("alice", "secret", "K7PQ-2M9X")
    }

    Row {
        anchors.fill: parent
        RegisterScreen { id: refused; width: parent.width / 2; height: parent.height }
        RegisterScreen { id: busy; width: parent.width / 2; height: parent.height }
    }
}
