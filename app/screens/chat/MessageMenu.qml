// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import QtQuick.Controls.Basic
import Parlo

// The actions of one message, opened with its corner at the pointer and kept
// inside the window. `entries` are MessageActions.menuEntries().
Menu {
    id: menu

    property var entries: []

    signal chosen(string value)

    objectName: "messageMenu"
    Component.onCompleted: contentItem.parent.Accessible.name = qsTr("消息操作")
    // The keyboard goes back to the message when the menu goes.
    property Item focusBefore: null
    onAboutToShow: focusBefore = parent && parent.Window.window ? parent.Window.window.activeFocusItem : null
    onClosed: if (focusBefore) focusBefore.forceActiveFocus(Qt.PopupFocusReason)
    margins: 8
    padding: 6

    background: Rectangle {
        implicitWidth: 148
        color: Theme.scheme.surface
        radius: 12
        border.width: 1
        border.color: Theme.colors.border
    }

    Instantiator {
        model: menu.entries
        delegate: MenuItem {
            id: item

            required property var modelData
            readonly property color tint: modelData.danger ? Theme.danger : Theme.colors.textPrimary

            objectName: "menu_" + modelData.value
            text: modelData.label
            Accessible.name: text
            Accessible.onPressAction: clicked()
            implicitHeight: 38
            leftPadding: 12
            rightPadding: 16
            onTriggered: menu.chosen(modelData.value)

            contentItem: Row {
                spacing: 10
                AppIcon {
                    anchors.verticalCenter: parent.verticalCenter
                    name: item.modelData.icon
                    size: 18
                    color: item.tint
                }
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    text: item.text
                    textFormat: Text.PlainText
                    font: Theme.fonts.of(14)
                    color: item.tint
                }
            }
            background: Rectangle {
                radius: 8
                color: item.highlighted || item.hovered ? Theme.colors.hover : "transparent"
            }
        }
        onObjectAdded: (index, object) => menu.insertItem(index, object)
        onObjectRemoved: (index, object) => menu.removeItem(object)
    }
}
