// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Parlo

// The interface language: the system's, or one named. A choice applies at once;
// Escape and a click outside change nothing.
AppDialog {
    id: dialog

    // "" follows the system; "zh_CN" and "en" name a language.
    property string choice

    signal chosen(string choice)

    // Each language is named in itself, so that a reader of either finds it.
    function nameOf(choice) {
        //: The name of Chinese in Chinese, the same in every language.
        return choice === "zh_CN" ? qsTr("简体中文") : choice === "en" ? "English" : qsTr("跟随系统")
    }

    objectName: "languageDialog"
    title: qsTr("语言")
    preferredWidth: 340
    focus: true
    onOpened: options.itemAt(0).forceActiveFocus()

    ColumnLayout {
        width: dialog.availableWidth
        spacing: 2

        Repeater {
            id: options
            model: ["", "zh_CN", "en"]

            AbstractButton {
                id: option
                required property string modelData
                required property int index
                readonly property bool current: modelData === dialog.choice

                objectName: "language_" + (modelData || "system")
                Layout.fillWidth: true
                implicitHeight: 46
                leftPadding: 12
                rightPadding: 12
                activeFocusOnTab: true
                text: dialog.nameOf(modelData)
                Accessible.role: Accessible.RadioButton
                Accessible.name: text
                Accessible.checkable: true
                Accessible.checked: current
                function accessiblePressAction() { clicked() }
                Keys.onReturnPressed: clicked()
                Keys.onEnterPressed: clicked()
                KeyNavigation.down: index < 2 ? options.itemAt(index + 1) : null
                KeyNavigation.up: index > 0 ? options.itemAt(index - 1) : null

                contentItem: RowLayout {
                    spacing: 14
                    AppText {
                        Layout.fillWidth: true
                        text: option.text
                        font: Theme.fonts.of(14)
                        color: Theme.scheme.onSurface
                        elide: Text.ElideRight
                    }
                    AppIcon {
                        name: "check"
                        size: 20
                        color: Theme.colors.accent
                        visible: option.current
                    }
                }
                background: Rectangle {
                    radius: 10
                    color: option.hovered || option.down ? Theme.colors.hover : "transparent"

                    FocusRing {
                        visible: option.visualFocus
                        radius: parent.radius
                    }
                }
                onClicked: {
                    if (!dialog.opened)
                        return
                    dialog.close()
                    if (!option.current)
                        dialog.chosen(modelData)
                }
            }
        }
    }
}
