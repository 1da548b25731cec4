// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import Parlo

// The signed-in app as a user sees it: the gate restores the stored session and
// shows the home screen, in the width the shot asks for.
Window {
    required property bool dark
    property bool highContrast: false

    width: 1280
    height: 720
    color: Theme.scheme.surface
    Component.onCompleted: {
        Theme.mode = dark ? Theme.Dark : Theme.Light
        Theme.highContrastChosen = highContrast
    }

    AuthGate {
        anchors.fill: parent
    }
}
