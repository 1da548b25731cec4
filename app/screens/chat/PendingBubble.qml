// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import Parlo

// An upload in progress: its name, a progress bar and a way to cancel it.
Column {
    id: pending

    property string name
    property bool isImage
    property real size
    property real progress
    property real maxWidth: 280
    // Whether "取消" is a Tab stop (in a chat, only the focused message's is).
    property bool tabStops: true

    signal cancelRequested()

    readonly property int percent: Math.round(Math.max(0, Math.min(1, progress)) * 100)

    width: Math.min(280, maxWidth)
    padding: 12
    spacing: 8

    Row {
        spacing: 6
        AppIcon {
            name: pending.isImage ? "image" : "description"
            size: 18
            color: Theme.colors.onAccent
        }
        AppText {
            width: pending.width - 2 * pending.padding - 24
            text: pending.name
            textFormat: Text.PlainText
            elide: Text.ElideMiddle
            font: Theme.fonts.of(14, Font.DemiBold)
            color: Theme.colors.onAccent
        }
    }

    AppProgressBar {
        objectName: "pendingProgress"
        width: pending.width - 2 * pending.padding
        value: pending.progress
        indeterminate: pending.progress <= 0
        trackColor: Qt.rgba(1, 1, 1, 0.3)
        fillColor: Theme.colors.onAccent
    }

    Row {
        spacing: 10
        AppText {
            objectName: "pendingStatus"
            //: Upload progress: the percent sent, then the file size.
            text: qsTr("正在发送 %1% · %2").arg(pending.percent).arg(Format.bytes(pending.size))
            textFormat: Text.PlainText
            font: Theme.fonts.of(12)
            color: Theme.colors.onAccent
            opacity: 0.85
        }
        AppText {
            objectName: "pendingCancel"
            text: qsTr("取消")
            textFormat: Text.PlainText
            font: Theme.fonts.of(12, Font.DemiBold)
            color: Theme.colors.onAccent
            Accessible.role: Accessible.Button
            Accessible.name: text
            activeFocusOnTab: pending.tabStops
            function accessiblePressAction() { pending.cancelRequested() }
            Keys.onSpacePressed: pending.cancelRequested()
            Keys.onReturnPressed: pending.cancelRequested()
            Keys.onEnterPressed: pending.cancelRequested()
            FocusRing {
                anchors.margins: -3
                visible: parent.activeFocus
                radius: 4
                border.color: Theme.colors.onAccent
            }
            TapHandler { onTapped: pending.cancelRequested() }
            HoverHandler { cursorShape: Qt.PointingHandCursor }
        }
    }
}
