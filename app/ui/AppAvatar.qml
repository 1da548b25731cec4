// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import Parlo

// A circle in the name's colour with its initial, and an optional presence dot.
Item {
    id: avatar

    property string name
    property real size: 40
    // true or false draws the presence dot; left undefined, there is none.
    property var online

    implicitWidth: size
    implicitHeight: size

    AvatarFace {
        id: face
        name: avatar.name
        size: avatar.size
        online: avatar.online
    }

    Rectangle {
        width: avatar.size
        height: avatar.size
        radius: width / 2
        color: face.color

        // Deepens the colour under the white initial in high contrast.
        Rectangle {
            anchors.fill: parent
            radius: parent.radius
            color: Theme.marks.avatarShade
        }

        // The initial repeats the name that the avatar's row or page reads out.
        Text {
            anchors.fill: parent
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
            text: face.initial
            textFormat: Text.PlainText
            color: "white"
            font: Theme.fonts.of(avatar.size * 0.44, Font.DemiBold)
            lineHeight: 1.1
            Accessible.ignored: true
        }
    }

    Rectangle {
        objectName: "presenceDot"
        visible: face.hasDot
        x: face.dotPosition.x
        y: face.dotPosition.y
        width: face.dotDiameter
        height: width
        radius: width / 2
        color: face.online === false ? Theme.presenceOffline : face.dotColor
        border.width: face.dotRing
        border.color: Theme.scheme.surface
    }
}
