// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import QtQuick.Controls.Basic
import Parlo

// The history could not be loaded: why, and a way to try again.
Column {
    id: failure

    property string message

    signal retry

    spacing: 12

    AppIcon {
        anchors.horizontalCenter: parent.horizontalCenter
        name: "cloud_off"
        size: 40
        color: Theme.colors.textSecondary
    }
    AppText {
        objectName: "loadErrorText"
        anchors.horizontalCenter: parent.horizontalCenter
        text: failure.message
        textFormat: Text.PlainText
        font: Theme.fonts.of(14)
        color: Theme.colors.textSecondary
    }
    Button {
        id: retryButton
        objectName: "retry"
        anchors.horizontalCenter: parent.horizontalCenter
        text: qsTr("重试")
        font: Theme.styles.textButtonLabel
        Accessible.name: text
        function accessiblePressAction() { clicked() }
        Keys.onReturnPressed: clicked()
        Keys.onEnterPressed: clicked()
        onClicked: failure.retry()

        contentItem: Text {
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
            text: retryButton.text
            textFormat: Text.PlainText
            font: retryButton.font
            color: Theme.scheme.onSurface
        }
        background: Rectangle {
            implicitWidth: 96
            implicitHeight: 36
            radius: 10
            color: retryButton.hovered ? Theme.colors.hover : "transparent"
            border.width: 1
            border.color: Theme.colors.border

            FocusRing {
                visible: retryButton.visualFocus
                radius: parent.radius
            }
        }
    }
}
