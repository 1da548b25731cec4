// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Templates as T
import Parlo

// A modal dialog in the page colour with rounded corners, a bold title and
// text buttons at the bottom right: `actions: [AppTextButton { … }]`, each with
// its DialogButtonBox.buttonRole. In a window too short for it the dialog is as
// tall as the window allows and its content scrolls between the title and the
// buttons, which stay in view.
Dialog {
    id: dialog

    property alias actions: buttons.contentData
    default property alias content: body.data

    // Where the keyboard focus was before: it goes back there on closing.
    property Item focusBefore: null
    // The width it has in a window wide enough; in a narrower one it keeps 12 clear
    // on either side, so that nothing is cut off.
    property real preferredWidth: 360

    width: T.Overlay.overlay ? Math.min(preferredWidth, T.Overlay.overlay.width - 24) : preferredWidth
    height: T.Overlay.overlay ? Math.min(implicitHeight, T.Overlay.overlay.height - 24) : implicitHeight

    anchors.centerIn: T.Overlay.overlay
    modal: true
    // A reader names the dialog by its title as it opens. A popup takes no
    // attached properties itself; its item, the content's parent, does.
    property string accessibleName: title
    Component.onCompleted: contentItem.parent.Accessible.name = Qt.binding(() => accessibleName)
    onAboutToShow: focusBefore = parent && parent.Window.window ? parent.Window.window.activeFocusItem : null
    onClosed: if (focusBefore) focusBefore.forceActiveFocus()
    padding: 24
    topPadding: 12
    font: Theme.styles.dialogContent

    ClickGate {
        popup: dialog
    }

    contentItem: Flickable {
        id: scroller
        objectName: "dialogContent"
        implicitHeight: body.implicitHeight
        contentWidth: width
        contentHeight: body.height
        clip: contentHeight > height
        boundsBehavior: Flickable.StopAtBounds
        // Shown to readers too only while there is something to scroll.
        ScrollBar.vertical: ScrollBar {
            visible: scroller.contentHeight > scroller.height
            Accessible.name: dialog.accessibleName
        }

        // A control reached with Tab below or above what shows is scrolled into view.
        readonly property Item focused: Window.activeFocusItem
        onFocusedChanged: {
            let item = focused
            while (item && item !== body)
                item = item.parent
            if (!item)
                return
            const box = focused.mapToItem(body, 0, 0, focused.width, focused.height)
            if (box.y < contentY)
                contentY = box.y
            else if (box.y + box.height > contentY + height)
                contentY = Math.min(box.y + box.height, contentHeight) - height
        }

        // As tall as its tallest child would be, and at least the visible part:
        // a child that fills it fills what shows.
        Item {
            id: body
            width: scroller.width
            height: Math.max(scroller.height, implicitHeight)
            implicitHeight: {
                let tallest = 0
                for (let i = 0; i < children.length; ++i)
                    tallest = Math.max(tallest, children[i].implicitHeight)
                return tallest
            }
        }
    }

    background: Rectangle {
        color: Theme.scheme.surface
        radius: Theme.styles.dialogRadius
    }

    header: Text {
        visible: dialog.title.length > 0
        padding: 24
        bottomPadding: 8
        text: dialog.title
        textFormat: Text.PlainText
        elide: Text.ElideRight
        font: Theme.styles.dialogTitle
        color: Theme.scheme.onSurface
    }

    footer: DialogButtonBox {
        id: buttons
        alignment: Qt.AlignRight
        // Dismiss on the left, confirm on the right, on every platform.
        buttonLayout: DialogButtonBox.GnomeLayout
        // Readers find the buttons in the dialog, not in a nameless tab list.
        Accessible.ignored: true
        spacing: 4
        padding: 12
        topPadding: 0
        background: null
    }

    T.Overlay.modal: Rectangle {
        color: Qt.rgba(0, 0, 0, 0.4)
    }

    enter: Transition {
        NumberAnimation { property: "opacity"; from: 0; to: 1; duration: 120 }
    }
    exit: Transition {
        NumberAnimation { property: "opacity"; from: 1; to: 0; duration: 100 }
    }
}
