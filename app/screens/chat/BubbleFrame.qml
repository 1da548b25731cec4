import QtQuick
import QtQuick.Shapes

// A rounded frame whose bottom corner on the sender's side is much less rounded.
Shape {
    id: frame

    property bool mine: false
    property color fillColor
    property color borderColor: "transparent"
    property real borderWidth: 0
    property real radius: 20
    property real tailRadius: 6

    readonly property real bottomRight: mine ? tailRadius : radius
    readonly property real bottomLeft: mine ? radius : tailRadius
    readonly property real inset: borderWidth / 2


    ShapePath {
        fillColor: frame.fillColor
        strokeColor: frame.borderWidth > 0 ? frame.borderColor : "transparent"
        strokeWidth: frame.borderWidth
        startX: frame.inset + frame.radius
        startY: frame.inset

        PathLine { x: frame.width - frame.inset - frame.radius; y: frame.inset }
        PathArc {
            x: frame.width - frame.inset; y: frame.inset + frame.radius
            radiusX: frame.radius; radiusY: frame.radius
        }
        PathLine { x: frame.width - frame.inset; y: frame.height - frame.inset - frame.bottomRight }
        PathArc {
            x: frame.width - frame.inset - frame.bottomRight; y: frame.height - frame.inset
            radiusX: frame.bottomRight; radiusY: frame.bottomRight
        }
        PathLine { x: frame.inset + frame.bottomLeft; y: frame.height - frame.inset }
        PathArc {
            x: frame.inset; y: frame.height - frame.inset - frame.bottomLeft
            radiusX: frame.bottomLeft; radiusY: frame.bottomLeft
        }
        PathLine { x: frame.inset; y: frame.inset + frame.radius }
        PathArc {
            x: frame.inset + frame.radius; y: frame.inset
            radiusX: frame.radius; radiusY: frame.radius
        }
    }
}
