import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Parlo

// A filled input: no border at rest, a thin primary border with focus and a
// red one while `error` is set. `placeholderText` is the hint.
TextField {
    id: field

    property bool error: false

    Layout.fillWidth: true
    padding: Theme.styles.fieldPadding
    font: Theme.styles.fieldLabel
    color: Theme.scheme.onSurface
    placeholderTextColor: Theme.colors.textSecondary
    selectionColor: Theme.colors.accent
    selectedTextColor: Theme.colors.onAccent
    passwordCharacter: "•"

    background: Rectangle {
        implicitWidth: 240
        radius: Theme.styles.fieldRadius
        color: Theme.colors.fill
        border.width: field.error ? Theme.styles.fieldErrorBorderWidth
                                  : field.activeFocus ? Theme.styles.fieldFocusBorderWidth : 0
        border.color: field.error ? Theme.danger : Theme.styles.fieldFocusBorder
    }
}
