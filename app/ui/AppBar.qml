// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Parlo

// The top bar of a pushed page: a way back, the title, and `actions` on the right.
Rectangle {
    id: bar

    property string title
    default property alias actions: trailing.data

    signal back()

    implicitHeight: Theme.styles.appBarHeight
    color: Theme.scheme.surface

    RowLayout {
        anchors.fill: parent
        anchors.leftMargin: 4
        anchors.rightMargin: 12
        spacing: 4

        AppIconButton {
            objectName: "back"
            implicitWidth: 40
            implicitHeight: 40
            iconName: "arrow_back"
            iconSize: Theme.styles.iconSize
            tip: qsTr("返回")
            onClicked: bar.back()
        }
        AppText {
            objectName: "pageTitle"
            Layout.fillWidth: true
            Layout.leftMargin: 8
            text: bar.title
            textFormat: Text.PlainText
            elide: Text.ElideRight
            font: Theme.styles.appBarTitle
            color: Theme.scheme.onSurface
        }
        Row {
            id: trailing
            spacing: 4
        }
    }

    AppDivider {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
    }
}
