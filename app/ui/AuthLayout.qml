// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Parlo

// The page of the sign-in and registration forms: brand, heading, the form,
// an optional footer and the server address, centred and at most 380 wide.
// The content fades in and rises into place when the page is first shown.
Rectangle {
    id: layout

    property string title
    property string subtitle
    property bool backVisible: false
    property Component footer
    default property alias content: form.data

    signal back()

    color: Theme.scheme.surface
    Accessible.role: Accessible.Pane
    Accessible.name: title
    // Escape leaves a page that has a way back.
    Keys.onEscapePressed: event => {
        if (backVisible)
            back()
        else
            event.accepted = false
    }

    AppTextButton {
        objectName: "back"
        visible: layout.backVisible
        anchors.left: parent.left
        anchors.top: parent.top
        anchors.margins: 12
        text: "←"
        font: Theme.fonts.of(20)
        Accessible.name: qsTr("返回")
        onClicked: layout.back()
        AppToolTip { text: qsTr("返回"); visible: parent.hovered }
    }

    Flickable {
        id: scroller
        anchors.fill: parent
        anchors.topMargin: layout.backVisible ? 56 : 0
        contentWidth: width
        contentHeight: Math.max(height, page.implicitHeight + 64)
        boundsBehavior: Flickable.StopAtBounds
        clip: true
        ScrollBar.vertical: ScrollBar {
            Accessible.name: layout.title
        }

        ColumnLayout {
            id: page
            width: Math.min(380, scroller.width - 48)
            x: (scroller.width - width) / 2
            y: (scroller.contentHeight - implicitHeight) / 2 + rise
            opacity: 0
            spacing: 0

            property real rise: 22

            BrandMark {
                Layout.alignment: Qt.AlignHCenter
                size: 48
            }
            AppText {
                Layout.alignment: Qt.AlignHCenter
                Layout.topMargin: 18
                text: layout.title
                font: Theme.fonts.of(25, Font.Bold)
                color: Theme.scheme.onSurface
            }
            AppText {
                Layout.alignment: Qt.AlignHCenter
                Layout.topMargin: 6
                Layout.bottomMargin: 24
                text: layout.subtitle
                font: Theme.fonts.of(13.5)
                color: Theme.colors.textSecondary
            }
            ColumnLayout {
                id: form
                Layout.fillWidth: true
                spacing: 12
            }
            Loader {
                Layout.alignment: Qt.AlignHCenter
                Layout.topMargin: 16
                active: layout.footer !== null
                sourceComponent: layout.footer
            }
            AppText {
                objectName: "serverUrl"
                Layout.alignment: Qt.AlignHCenter
                Layout.topMargin: 28
                text: AppStateProvider.state.serverUrl
                textFormat: Text.PlainText
                font: Theme.fonts.of(11)
                color: Theme.colors.textSecondary
            }

            ParallelAnimation {
                running: true
                NumberAnimation { target: page; property: "opacity"; to: 1; duration: 420; easing.type: Easing.OutCubic }
                NumberAnimation { target: page; property: "rise"; to: 0; duration: 420; easing.type: Easing.OutCubic }
            }
        }
    }
}
