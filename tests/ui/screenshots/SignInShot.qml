// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import Parlo

// The sign-in screen as a user first sees it, for the README.
Window {
    required property bool dark

    width: 960
    height: 640
    color: Theme.scheme.surface
    Component.onCompleted: Theme.mode = dark ? Theme.Dark : Theme.Light

    LoginScreen { anchors.fill: parent }
}
