// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import QtQuick.Layouts
import Parlo

// A text field with a help line under it and the count of characters against
// `maximumLength`, which typing never lets the text pass.
ColumnLayout {
    id: counted

    property alias field: input
    property alias text: input.text
    property alias placeholderText: input.placeholderText
    property int maximumLength: 32767
    property string help

    signal accepted()
    signal textEdited()

    spacing: 4

    // Shows `value` whole, even beyond the limit (a name given elsewhere): typing may
    // shorten such a text, never lengthen it.
    function showText(value) {
        input.maximumLength = Math.max(maximumLength, value.length)
        input.text = value
    }

    AppTextField {
        id: input
        Layout.fillWidth: true
        Accessible.name: placeholderText
        maximumLength: counted.maximumLength
        onAccepted: counted.accepted()
        onTextEdited: {
            if (maximumLength > counted.maximumLength)
                maximumLength = Math.max(counted.maximumLength, length)
            counted.textEdited()
        }
    }
    RowLayout {
        Layout.fillWidth: true
        Layout.leftMargin: 4
        Layout.rightMargin: 4
        spacing: 8
        AppText {
            Layout.fillWidth: true
            text: counted.help
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font: Theme.fonts.of(12)
            color: Theme.colors.textSecondary
        }
        AppText {
            objectName: "counter"
            Layout.alignment: Qt.AlignTop
            text: input.length + "/" + counted.maximumLength
            font: Theme.fonts.of(12)
            color: Theme.colors.textSecondary
        }
    }
}
