// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import Parlo

// A message's text, selectable with the mouse. It is drawn as plain Text, and the
// much heavier TextEdit takes its place only once the pointer has been over it:
// opening a long chat then costs a label per bubble, not a document each.
// The label wraps at `maxWidth` and the item is as wide as the lines it laid out, so
// the text is laid out once: asking a wrapped text for its natural width lays it out
// a second time.
Item {
    id: messageText

    property real maxWidth
    property string text
    property font font
    property color color
    property color selectionColor
    property color selectedTextColor
    property real padding: 0
    property real leftPadding: padding
    property real rightPadding: padding
    property real topPadding: padding
    property real bottomPadding: padding
    // Set on the first hover and kept, so a selection survives the pointer leaving.
    property bool selecting: false
    // A found passage, marked while it is the search's current match; -1: none.
    property int highlightStart: -1
    property int highlightLength: 0
    readonly property bool highlighted: highlightStart >= 0 && highlightLength > 0

    function escaped(plain) {
        return plain.replace(/&/g, "&amp;").replace(/</g, "&lt;").replace(/>/g, "&gt;")
    }
    // A marker pen's yellow under black reads the same in every theme.
    function marked() {
        const end = highlightStart + highlightLength
        return "<span style=\"white-space:pre-wrap\">" + escaped(text.slice(0, highlightStart))
            + "<span style=\"background-color:#FFD60A;color:#000000\">"
            + escaped(text.slice(highlightStart, end)) + "</span>" + escaped(text.slice(end)) + "</span>"
    }

    implicitWidth: Math.min(maxWidth, Math.ceil(label.contentWidth) + leftPadding + rightPadding)
    implicitHeight: label.height

    HoverHandler {
        onHoveredChanged: if (hovered) messageText.selecting = true
    }

    AppText {
        id: label
        // Lines set from the right (a right-to-left text) end at the item's right edge.
        x: effectiveHorizontalAlignment === Text.AlignRight ? messageText.width - width : 0
        width: messageText.maxWidth
        // The editor draws the same text in the same place.
        visible: editor.status !== Loader.Ready || messageText.highlighted
        text: messageText.text
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        font: messageText.font
        // Under the marked copy the words stay here, for screen readers.
        color: messageText.highlighted ? "transparent" : messageText.color
        leftPadding: messageText.leftPadding
        rightPadding: messageText.rightPadding
        topPadding: messageText.topPadding
        bottomPadding: messageText.bottomPadding
    }

    Loader {
        anchors.fill: parent
        active: messageText.highlighted
        sourceComponent: Text {
            objectName: "markedText"
            text: messageText.marked()
            textFormat: Text.RichText
            wrapMode: Text.Wrap
            font: messageText.font
            color: messageText.color
            leftPadding: messageText.leftPadding
            rightPadding: messageText.rightPadding
            topPadding: messageText.topPadding
            bottomPadding: messageText.bottomPadding
            Accessible.ignored: true
        }
    }

    Loader {
        id: editor
        anchors.fill: parent
        active: messageText.selecting
        visible: !messageText.highlighted
        sourceComponent: TextEdit {
            objectName: "selectableText"
            text: messageText.text
            textFormat: TextEdit.PlainText
            wrapMode: TextEdit.Wrap
            leftPadding: messageText.leftPadding
            rightPadding: messageText.rightPadding
            topPadding: messageText.topPadding
            bottomPadding: messageText.bottomPadding
            font: messageText.font
            color: messageText.color
            selectionColor: messageText.selectionColor
            selectedTextColor: messageText.selectedTextColor
            readOnly: true
            selectByMouse: true
            persistentSelection: false
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
    }
}
