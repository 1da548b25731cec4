// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Parlo

// Where received files (or pictures) go: a folder the user picks, or the
// system download folder again. "取消", Escape and a click outside change nothing.
AppDialog {
    id: dialog

    // Where the picker starts: the folder in use.
    property url startFolder

    signal folderPicked(url folder)
    signal resetRequested()

    preferredWidth: 340
    focus: true
    onOpened: options.itemAt(0).forceActiveFocus()

    ColumnLayout {
        width: dialog.availableWidth
        spacing: 2

        Repeater {
            id: options
            model: [
                {icon: "folder_open", label: qsTr("选择文件夹"), name: "chooseFolder"},
                {icon: "restore", label: qsTr("恢复为系统下载目录"), name: "resetFolder"},
                {icon: "close", label: qsTr("取消"), name: "cancel"}
            ]

            AbstractButton {
                id: option
                required property var modelData
                required property int index

                objectName: modelData.name
                Layout.fillWidth: true
                implicitHeight: 46
                leftPadding: 12
                text: modelData.label
                Accessible.role: Accessible.Button
                Accessible.name: text
                function accessiblePressAction() { clicked() }
                Keys.onReturnPressed: clicked()
                Keys.onEnterPressed: clicked()
                KeyNavigation.down: index < 2 ? options.itemAt(index + 1) : null
                KeyNavigation.up: index > 0 ? options.itemAt(index - 1) : null

                contentItem: RowLayout {
                    spacing: 14
                    AppIcon {
                        name: option.modelData.icon
                        size: 20
                        color: Theme.scheme.onSurface
                    }
                    AppText {
                        Layout.fillWidth: true
                        text: option.text
                        font: Theme.fonts.of(14)
                        color: Theme.scheme.onSurface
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
                    dialog.close()
                    if (index === 0)
                        picker.open()
                    else if (index === 1)
                        dialog.resetRequested()
                }
            }
        }
    }

    FilePicker {
        id: picker
        objectName: "folderPicker"
        title: dialog.title
        selectFolder: true
        currentFolder: dialog.startFolder
        onChosen: (location) => dialog.folderPicked(location)
    }
}
