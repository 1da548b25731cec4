// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import Parlo

// Text a screen reader reads: Qt Quick leaves a bare Text out of the accessible
// tree, so every text a user sees on a screen is one of these.
Text {
    textFormat: Text.PlainText
    Accessible.role: Accessible.StaticText
    Accessible.name: text
}
