// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import Parlo

// Opens the safety number of the chat with a friend; its shield tells whether the
// friend's key was compared, not yet, or changed since it was pinned.
AppIconButton {
    property bool verified
    property bool keyChanged

    iconName: keyChanged ? "gpp_maybe" : verified ? "verified_user" : "shield"
    iconColor: keyChanged ? Theme.marks.warning : verified ? "#34C759" : Theme.colors.textSecondary
    tip: keyChanged ? qsTr("安全码：对方的安全密钥已变化") : verified ? qsTr("安全码：已核对") : qsTr("安全码：未核对")
}
