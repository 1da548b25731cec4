import QtQuick
import Parlo

// A row, tile or card: lit while hovered, `selected` when it is the chosen one,
// the hand cursor always, and `tap` from a click anywhere inside. The children
// are the content; they can read `hovered`.
Item {
    id: box

    property real borderRadius: 0
    property bool selected: false
    readonly property alias hovered: hover.hovered
    default property alias content: body.data

    signal tap

    implicitWidth: body.childrenRect.width
    implicitHeight: body.childrenRect.height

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

    HoverHandler {
        id: hover
        objectName: "hoverHandler"
        cursorShape: Qt.PointingHandCursor
    }
}
