// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import Parlo

// The session gate as the program starts: its first frame is the splash.
Window {
    required property bool dark

    width: 480
    height: 360
    color: Theme.scheme.surface
    Component.onCompleted: Theme.mode = dark ? Theme.Dark : Theme.Light

    AuthGate {
        anchors.fill: parent
    }
}
