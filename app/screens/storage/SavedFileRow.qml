// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Parlo

// One saved file: kind, name, size and time, with open and delete buttons.
// A tap anywhere else opens it too. The row's body and its two buttons are
// siblings, so that a screen reader finds no button inside a button.
Item {
    id: row

    required property string path
    required property string name
    required property string detail
    property bool picture: false

    signal clicked()
    signal removeRequested()

    implicitHeight: 58
    Accessible.role: Accessible.ListItem
    Accessible.name: name

    HoverHandler {
        id: hover
        cursorShape: Qt.PointingHandCursor
    }

    AbstractButton {
        id: body
        anchors.fill: parent
        leftPadding: 12
        rightPadding: 6 + actions.width + 12
        Accessible.role: Accessible.Button
        //: A file name, then its size and date.
        Accessible.name: qsTr("%1，%2").arg(row.name).arg(row.detail)
        function accessiblePressAction() { clicked() }
        Keys.onReturnPressed: clicked()
        Keys.onEnterPressed: clicked()
        Keys.onDeletePressed: row.removeRequested()
        onClicked: row.clicked()

        contentItem: RowLayout {
            spacing: 12
            Rectangle {
                implicitWidth: 38
                implicitHeight: 38
                radius: 9
                color: Theme.colors.fill
                AppIcon {
                    anchors.centerIn: parent
                    name: row.picture ? "image" : "description"
                    size: 20
                    color: Theme.colors.textSecondary
                }
            }
            Column {
                Layout.fillWidth: true
                spacing: 2
                AppText {
                    objectName: "fileName"
                    width: parent.width
                    text: row.name
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    font: Theme.fonts.of(14)
                    color: Theme.scheme.onSurface
                }
                AppText {
                    objectName: "fileDetail"
                    width: parent.width
                    text: row.detail
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    font: Theme.fonts.of(12)
                    color: Theme.colors.textSecondary
                }
            }
        }

        background: Rectangle {
            radius: 10
            color: hover.hovered || body.down ? Theme.colors.hover : "transparent"

            FocusRing {
                visible: body.visualFocus
                radius: parent.radius
            }
        }
    }

    Row {
        id: actions
        anchors.right: parent.right
        anchors.rightMargin: 6
        anchors.verticalCenter: parent.verticalCenter
        spacing: 12

        AppIconButton {
            objectName: "openFile"
            iconName: "open_in_new"
            iconSize: 18
            tip: qsTr("打开")
            onClicked: row.clicked()
        }
        AppIconButton {
            objectName: "removeFile"
            iconName: "delete"
            iconSize: 18
            tip: qsTr("删除")
            onClicked: row.removeRequested()
        }
    }
}
