import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Parlo

// One saved file: kind, name, size and time, with open and delete buttons.
// A tap anywhere else opens it too.
AbstractButton {
    id: row

    required property string path
    required property string name
    required property string detail
    property bool picture: false

    signal removeRequested()

    implicitHeight: 58
    leftPadding: 12
    rightPadding: 6
    Accessible.role: Accessible.Button
    Accessible.name: name
    Keys.onReturnPressed: clicked()
    Keys.onEnterPressed: clicked()
    Keys.onDeletePressed: removeRequested()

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
            Text {
                objectName: "fileName"
                width: parent.width
                text: row.name
                textFormat: Text.PlainText
                elide: Text.ElideRight
                maximumLineCount: 1
                font: Theme.font(14)
                color: Theme.scheme.onSurface
            }
            Text {
                objectName: "fileDetail"
                width: parent.width
                text: row.detail
                textFormat: Text.PlainText
                elide: Text.ElideRight
                font: Theme.font(12)
                color: Theme.colors.textSecondary
            }
        }
        AppIconButton {
            objectName: "openFile"
            iconName: "open_in_new"
            iconSize: 18
            tip: "打开"
            onClicked: row.clicked()
        }
        AppIconButton {
            objectName: "removeFile"
            iconName: "delete"
            iconSize: 18
            tip: "删除"
            onClicked: row.removeRequested()
        }
    }

    background: Rectangle {
        radius: 10
        color: row.hovered || row.down ? Theme.colors.hover : "transparent"

        FocusRing {
            visible: row.visualFocus
            radius: parent.radius
        }
    }

    HoverHandler {
        cursorShape: Qt.PointingHandCursor
    }
}
