// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import Parlo

// The signed-in user's own face: the picture clipped to a circle, or the initial.
Item {
    id: avatar

    property real size: 40

    // Reads the profile again; its news redraw the face.
    function reload() { face.reload() }

    implicitWidth: size
    implicitHeight: size

    SelfFace {
        id: face
        appState: AppStateProvider.state
    }
    RoundedImage {
        objectName: "selfPicture"
        visible: face.hasPicture
        anchors.fill: parent
        radius: avatar.size / 2
        image: face.picture
    }
    AppAvatar {
        objectName: "selfInitial"
        visible: !face.hasPicture
        name: face.name
        size: avatar.size
    }
}
