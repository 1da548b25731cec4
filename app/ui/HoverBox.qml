// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import Parlo

// A row, tile or card: lit while hovered, `selected` when it is the chosen one,
// the hand cursor always, and `tap` from a click anywhere inside or from Space
// or Enter while it has the keyboard focus. The children are the content; they
// can read `hovered`. Give it an `Accessible.name`.
Item {
    id: box

    property real borderRadius: 0
    property bool selected: false
    readonly property alias hovered: hover.hovered
    default property alias content: body.data

    signal tap

    implicitWidth: body.childrenRect.width
    implicitHeight: body.childrenRect.height
    // Only Tab gives it focus (a click does not), so the ring shows keyboard focus alone.
    activeFocusOnTab: true
    Accessible.role: Accessible.Button
    Accessible.focusable: true
    // A reader's press comes here: a press handler (Accessible.onPressAction) would
    // list the action a second time beside the one every button has.
    function accessiblePressAction() { tap() }
    Keys.onSpacePressed: tap()
    Keys.onReturnPressed: tap()
    Keys.onEnterPressed: tap()

    // Under the content, so that controls inside the box keep their own clicks.
    MouseArea {
        anchors.fill: parent
        onClicked: box.tap()
    }

    Rectangle {
        id: body
        anchors.fill: parent
        radius: box.borderRadius
        clip: true
        color: box.selected ? Theme.colors.selected : box.hovered ? Theme.colors.hover : "transparent"
    }

    FocusRing {
        visible: box.activeFocus
        radius: box.borderRadius
    }

    HoverHandler {
        id: hover
        objectName: "hoverHandler"
        cursorShape: Qt.PointingHandCursor
    }
}
