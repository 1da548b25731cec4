// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import QtQuick.Controls.Basic
import Parlo

// The row under the messages: attach, the text, the burn-after-read toggle and send.
Item {
    id: row

    property ChatComposer composer

    signal attachRequested()

    function focusInput() { input.forceActiveFocus() }

    implicitHeight: 76

    // While the row shows, toasts float above the field, never over what is typed.
    Binding {
        target: row.Toast.queue
        property: "bottomClearance"
        value: row.height - field.y
        when: row.visible && row.Toast.queue !== null
    }

    Rectangle {
        id: field
        objectName: "inputField"
        anchors.centerIn: parent
        width: Math.min(parent.width - 32, 768)
        height: 52
        radius: height / 2
        color: Theme.colors.fill

        // The outline fades in and out with the focus, in the theme's own ink.
        FocusRing {
            radius: parent.radius
            border.width: 1.5
            border.color: Theme.dark ? Qt.rgba(1, 1, 1, 0.45) : Qt.rgba(0, 0, 0, 0.45)
            opacity: input.activeFocus ? 1 : 0
            visible: input.activeFocus || opacity > 0
            Behavior on opacity { NumberAnimation { duration: 150 } }
        }

        AppIconButton {
            id: attach
            objectName: "attachButton"
            anchors.left: parent.left
            anchors.leftMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            implicitWidth: 36
            implicitHeight: 36
            iconName: "attach_file"
            iconSize: 22
            tip: qsTr("发送文件 / 图片")
            onClicked: row.attachRequested()
        }

        TextField {
            id: input
            objectName: "messageInput"
            anchors.left: attach.right
            anchors.leftMargin: 4
            anchors.right: burn.left
            anchors.rightMargin: 4
            anchors.verticalCenter: parent.verticalCenter
            placeholderText: qsTr("发送消息…")
            placeholderTextColor: Theme.colors.textSecondary
            color: Theme.colors.textPrimary
            font: Theme.fonts.of(15)
            selectByMouse: true
            background: null
            EnterKey.type: Qt.EnterKeySend
            text: row.composer ? row.composer.text : ""
            onTextEdited: row.composer.text = text
            onAccepted: row.composer.submit()
            Accessible.name: qsTr("发送消息…")
        }

        AppIconButton {
            id: burn
            objectName: "burnToggle"
            anchors.right: send.left
            anchors.rightMargin: 6
            anchors.verticalCenter: parent.verticalCenter
            implicitWidth: 36
            implicitHeight: 36
            iconName: "local_fire_department"
            iconSize: 22
            tip: qsTr("阅后即焚")
            checkable: true
            checked: row.composer ? row.composer.burnAfterRead : false
            onToggled: row.composer.burnAfterRead = checked
            contentItem: AppIcon {
                name: burn.iconName
                size: burn.iconSize
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
                color: burn.checked ? Theme.marks.warning : Theme.colors.textPrimary
                opacity: burn.checked ? 1 : 0.55
            }
        }

        Button {
            id: send
            objectName: "sendButton"
            anchors.right: parent.right
            anchors.rightMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            implicitWidth: 38
            implicitHeight: 38
            padding: 0
            Accessible.name: qsTr("发送")
            function accessiblePressAction() { clicked() }
            Keys.onReturnPressed: clicked()
            Keys.onEnterPressed: clicked()
            contentItem: AppIcon {
                name: "arrow_upward"
                size: 22
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
                color: Theme.dark ? "black" : "white"
            }
            background: Rectangle {
                radius: width / 2
                color: Theme.dark ? "white" : "black"
                opacity: send.down ? 0.8 : 1

                FocusRing {
                    anchors.margins: -3
                    visible: send.visualFocus
                    radius: width / 2
                }
            }
            onClicked: row.composer.submit()
            HoverHandler { cursorShape: Qt.PointingHandCursor }
        }
    }
}
