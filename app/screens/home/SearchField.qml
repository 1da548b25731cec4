// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import Parlo

// The filter over the conversations, at the top of either layout's list. Both
// layouts show the one query of `home`; Escape clears it and Ctrl+F comes here.
// Enter opens the first match; Down moves to it.
AppTextField {
    id: field

    required property HomeScreenState home
    // The list of matches under the field, which Down moves into.
    property ListView matches

    objectName: "searchField"
    implicitHeight: 36
    leftPadding: 34
    rightPadding: clear.visible ? 34 : 12
    topPadding: 0
    bottomPadding: 0
    font: Theme.fonts.of(13.5)
    placeholderText: qsTr("搜索")
    Accessible.name: qsTr("搜索会话")
    // Edits write the query; the query, cleared or typed in the other layout, writes back.
    text: home.shown.query
    onTextEdited: home.shown.query = text

    Keys.onReturnPressed: home.activate(0)
    Keys.onEnterPressed: home.activate(0)
    Keys.onDownPressed: if (matches && matches.count > 0) {
        matches.currentIndex = 0
        matches.forceActiveFocus(Qt.TabFocusReason)
    }
    Keys.onEscapePressed: event => {
        if (text.length > 0)
            home.shown.query = ""
        else
            event.accepted = false
    }

    Shortcut {
        sequences: [StandardKey.Find]
        enabled: field.visible
        onActivated: field.forceActiveFocus(Qt.ShortcutFocusReason)
    }

    AppIcon {
        x: 10
        anchors.verticalCenter: parent.verticalCenter
        name: "search"
        size: 18
        color: Theme.colors.textSecondary
    }
    AppIconButton {
        id: clear
        objectName: "clearSearch"
        anchors.right: parent.right
        anchors.rightMargin: 4
        anchors.verticalCenter: parent.verticalCenter
        implicitWidth: 28
        implicitHeight: 28
        visible: field.length > 0
        iconName: "close"
        iconSize: 16
        tip: qsTr("清除")
        onClicked: home.shown.query = ""
    }
}
