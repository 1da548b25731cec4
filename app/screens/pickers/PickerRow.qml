// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import Parlo

// One choice of a picker: a leading picture, a title, a line under it when there
// is one, and a chevron; lit while hovered.
HoverBox {
    id: choice

    property Component leading
    property string title
    property string subtitle

    implicitHeight: 56
    borderRadius: 10
    Accessible.role: Accessible.Button
    //: A name, then what it is or whether it is online.
    Accessible.name: subtitle.length > 0 ? qsTr("%1，%2").arg(title).arg(subtitle) : title

    Loader {
        id: face
        x: 10
        anchors.verticalCenter: parent.verticalCenter
        sourceComponent: choice.leading
    }

    Column {
        anchors.left: face.right
        anchors.leftMargin: 12
        anchors.right: chevron.left
        anchors.rightMargin: 8
        anchors.verticalCenter: parent.verticalCenter
        spacing: 2

        AppText {
            objectName: "pickerRowTitle"
            width: parent.width
            text: choice.title
            textFormat: Text.PlainText
            elide: Text.ElideRight
            maximumLineCount: 1
            font: Theme.fonts.of(14, Font.Medium)
            color: Theme.colors.textPrimary
        }
        AppText {
            objectName: "pickerRowSubtitle"
            width: parent.width
            visible: text.length > 0
            text: choice.subtitle
            textFormat: Text.PlainText
            elide: Text.ElideRight
            font: Theme.fonts.of(12)
            color: Theme.colors.textSecondary
        }
    }

    AppIcon {
        id: chevron
        anchors.right: parent.right
        anchors.rightMargin: 8
        anchors.verticalCenter: parent.verticalCenter
        name: "chevron_right"
        size: 20
        color: Theme.colors.textSecondary
    }
}
