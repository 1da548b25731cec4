// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import QtQuick.Layouts
import QtQuick.Templates as T
import Parlo

// A filled input: no border at rest, a thin primary border with focus and a
// red one while `error` is set. `placeholderText` is the hint.
T.TextField {
    id: field

    property bool error: false

    implicitWidth: implicitBackgroundWidth + leftInset + rightInset
    implicitHeight: Math.max(contentHeight, hint.implicitHeight) + topPadding + bottomPadding
    Layout.fillWidth: true
    padding: Theme.styles.fieldPadding
    verticalAlignment: TextInput.AlignVCenter
    font: Theme.styles.fieldLabel
    color: Theme.scheme.onSurface
    placeholderTextColor: Theme.colors.textSecondary
    selectionColor: Theme.colors.accent
    selectedTextColor: Theme.colors.onAccent
    // The first family of the chain that has it draws a round bullet; a CJK font's is a speck.
    passwordCharacter: "•"
    // The hint names the field unless the form gives a better name.
    Accessible.role: Accessible.EditableText
    Accessible.name: placeholderText

    // While it hides what is typed, readers learn only its name and length.
    PasswordAccess {
        field: field
    }

    Text {
        id: hint
        // Clear of the caret, which stands at the very start of an empty field.
        x: field.leftPadding + 3
        y: field.topPadding
        width: field.width - x - field.rightPadding
        height: field.height - y - field.bottomPadding
        text: field.placeholderText
        textFormat: Text.PlainText
        font: field.font
        color: field.placeholderTextColor
        verticalAlignment: field.verticalAlignment
        elide: Text.ElideRight
        visible: !field.length && !field.preeditText
    }

    background: Rectangle {
        implicitWidth: 240
        radius: Theme.styles.fieldRadius
        color: Theme.colors.fill
        // At rest the edge is the fill itself, except in high contrast.
        border.width: field.error ? Theme.styles.fieldErrorBorderWidth : 1
        border.color: field.error ? Theme.danger : Theme.marks.fieldEdge

        FocusRing {
            visible: field.activeFocus
            radius: parent.radius
            border.width: field.error ? Theme.styles.fieldErrorBorderWidth : Theme.styles.fieldFocusBorderWidth
            border.color: field.error ? Theme.danger : Theme.styles.fieldFocusBorder
        }
    }
}
