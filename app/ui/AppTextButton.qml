import QtQuick
import QtQuick.Controls.Basic
import Parlo

// A secondary action: text only, lit while hovered.
Button {
    id: button

    font: Theme.styles.textButtonLabel
    padding: 8
    leftPadding: 12
    rightPadding: 12

    contentItem: Text {
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        text: button.text
        textFormat: Text.PlainText
        font: button.font
        color: Theme.scheme.onSurface
        opacity: button.enabled ? 1 : 0.4
    }

    background: Rectangle {
        implicitHeight: 36
        radius: 8
        color: button.hovered || button.down ? Theme.colors.hover : "transparent"
    }
}
