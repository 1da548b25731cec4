import QtQuick
import Parlo

// A message's text, selectable with the mouse. It is drawn as plain Text, and the
// much heavier TextEdit is laid over it only once the pointer has been over it:
// opening a long chat then costs a label per bubble, not a document each.
Text {
    id: label

    property color selectionColor
    property color selectedTextColor
    // Set on the first hover and kept, so a selection survives the pointer leaving.
    property bool selecting: false

    textFormat: Text.PlainText
    wrapMode: Text.Wrap
    // The editor draws the same text in the same place.
    opacity: editor.status === Loader.Ready ? 0 : 1

    HoverHandler {
        onHoveredChanged: if (hovered) label.selecting = true
    }

    Loader {
        id: editor
        anchors.fill: parent
        active: label.selecting
        sourceComponent: TextEdit {
            objectName: "selectableText"
            text: label.text
            textFormat: TextEdit.PlainText
            wrapMode: TextEdit.Wrap
            padding: label.padding
            leftPadding: label.leftPadding
            rightPadding: label.rightPadding
            topPadding: label.topPadding
            bottomPadding: label.bottomPadding
            font: label.font
            color: label.color
            selectionColor: label.selectionColor
            selectedTextColor: label.selectedTextColor
            readOnly: true
            selectByMouse: true
            persistentSelection: false
        }
    }
}
