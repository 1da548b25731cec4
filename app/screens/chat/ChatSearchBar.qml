// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import QtQuick.Layouts
import Parlo

// Finding words in this chat: the field, which match of how many, and the way
// through them. Enter and Up go to the next older match, Shift+Enter and Down to
// the next newer one; Escape closes the bar.
Rectangle {
    id: bar

    required property ChatSearch search

    signal closeRequested()

    function focusField() {
        field.forceActiveFocus(Qt.ShortcutFocusReason)
        field.selectAll()
    }
    function step(event) {
        if (event.modifiers & Qt.ShiftModifier)
            bar.search.newer()
        else
            bar.search.older()
    }

    implicitHeight: 52
    color: Theme.scheme.surface

    RowLayout {
        anchors.fill: parent
        anchors.leftMargin: 16
        anchors.rightMargin: 12
        spacing: 4

        AppTextField {
            id: field
            objectName: "chatSearchField"
            Layout.fillWidth: true
            Layout.rightMargin: 4
            implicitHeight: 36
            topPadding: 0
            bottomPadding: 0
            font: Theme.fonts.of(13.5)
            placeholderText: qsTr("搜索聊天记录")
            text: bar.search.query
            onTextEdited: bar.search.query = text
            Keys.onReturnPressed: event => bar.step(event)
            Keys.onEnterPressed: event => bar.step(event)
            Keys.onUpPressed: bar.search.older()
            Keys.onDownPressed: bar.search.newer()
            Keys.onEscapePressed: bar.closeRequested()
        }
        Spinner {
            objectName: "searchSpinner"
            Layout.preferredWidth: 16
            Layout.preferredHeight: 16
            visible: bar.search.seeking
            Accessible.role: Accessible.Animation
            Accessible.name: qsTr("正在查找更早的消息")
        }
        AppText {
            objectName: "searchCount"
            visible: bar.search.query.trim().length > 0
            text: bar.search.current + " / " + bar.search.count
            font: Theme.fonts.of(12)
            color: Theme.colors.textSecondary
        }
        AppIconButton {
            objectName: "searchOlder"
            iconName: "expand_less"
            tip: qsTr("上一个")
            enabled: bar.search.query.trim().length > 0
            onClicked: bar.search.older()
        }
        AppIconButton {
            objectName: "searchNewer"
            iconName: "expand_more"
            tip: qsTr("下一个")
            enabled: bar.search.current > 1
            onClicked: bar.search.newer()
        }
        AppIconButton {
            objectName: "closeSearch"
            iconName: "close"
            tip: qsTr("关闭搜索")
            onClicked: bar.closeRequested()
        }
    }

    AppDivider {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
    }
}
