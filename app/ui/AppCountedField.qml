import QtQuick
import QtQuick.Layouts
import Parlo

// A text field with a help line under it and the count of characters against
// `maximumLength`, which the field never lets the text pass.
ColumnLayout {
    id: counted

    property alias field: input
    property alias text: input.text
    property alias placeholderText: input.placeholderText
    property alias maximumLength: input.maximumLength
    property string help

    signal accepted()
    signal textEdited()

    spacing: 4

    AppTextField {
        id: input
        Layout.fillWidth: true
        Accessible.name: placeholderText
        onAccepted: counted.accepted()
        onTextEdited: counted.textEdited()
    }
    RowLayout {
        Layout.fillWidth: true
        Layout.leftMargin: 4
        Layout.rightMargin: 4
        spacing: 8
        Text {
            Layout.fillWidth: true
            text: counted.help
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font: Theme.font(12)
            color: Theme.colors.textSecondary
        }
        Text {
            objectName: "counter"
            Layout.alignment: Qt.AlignTop
            text: input.length + "/" + input.maximumLength
            font: Theme.font(12)
            color: Theme.colors.textSecondary
        }
    }
}
