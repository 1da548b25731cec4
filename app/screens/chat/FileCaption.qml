import QtQuick
import Parlo

// A file's name on one line with a detail line under it.
Column {
    property string name
    property string detail
    property color color
    property real maxWidth: 280

    padding: 12
    spacing: 2

    Text {
        width: Math.min(implicitWidth, maxWidth - 24)
        text: parent.name
        textFormat: Text.PlainText
        elide: Text.ElideMiddle
        font: Theme.font(14, Font.DemiBold)
        color: parent.color
    }
    Text {
        visible: text !== ""
        text: parent.detail
        textFormat: Text.PlainText
        font: Theme.font(12)
        color: parent.color
        opacity: 0.75
    }
}
