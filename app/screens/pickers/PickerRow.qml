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
    Accessible.name: title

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

        Text {
            objectName: "pickerRowTitle"
            width: parent.width
            text: choice.title
            textFormat: Text.PlainText
            elide: Text.ElideRight
            maximumLineCount: 1
            font: Theme.font(14, Font.Medium)
            color: Theme.colors.textPrimary
        }
        Text {
            objectName: "pickerRowSubtitle"
            width: parent.width
            visible: text.length > 0
            text: choice.subtitle
            textFormat: Text.PlainText
            elide: Text.ElideRight
            font: Theme.font(12)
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
