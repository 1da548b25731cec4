// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import Parlo

// A list's heading with its count, and the folder under it when known.
Column {
    property string heading
    property string folder

    topPadding: 16
    bottomPadding: 6
    leftPadding: 12
    rightPadding: 12
    spacing: 2

    AppText {
        objectName: "heading"
        text: parent.heading
        textFormat: Text.PlainText
        font: Theme.fonts.of(13, Font.DemiBold)
        color: Theme.scheme.onSurface
    }
    AppText {
        objectName: "folder"
        visible: parent.folder.length > 0
        width: parent.width - parent.leftPadding - parent.rightPadding
        text: parent.folder
        textFormat: Text.PlainText
        elide: Text.ElideMiddle
        maximumLineCount: 1
        font: Theme.fonts.of(11.5)
        color: Theme.colors.textSecondary
    }
}
