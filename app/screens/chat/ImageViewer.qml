// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Templates as T
import Parlo

// A picture over the whole window, fitted and centred; the wheel or a pinch zooms it
// and a drag moves it. Escape or "关闭" closes it; "保存图片" closes it, then saves.
Popup {
    id: viewer

    // A QImage.
    property var image

    signal saveRequested()

    parent: T.Overlay.overlay
    x: 0
    y: 0
    width: parent ? parent.width : 0
    height: parent ? parent.height : 0
    padding: 0
    modal: true
    // The backdrop below is the only one: the style's dimmer would darken it further.
    dim: false
    focus: true
    closePolicy: Popup.CloseOnEscape
    Component.onCompleted: contentItem.parent.Accessible.name = qsTr("查看图片")
    enter: null
    exit: null
    background: Rectangle { color: Qt.rgba(0, 0, 0, 0.9) }

    // Centred again on every opening, also once the picture's size is known; a drag
    // takes the place over from there.
    onAboutToShow: centre()

    function centre() {
        picture.scale = 1
        picture.x = Qt.binding(() => (viewer.width - picture.width) / 2)
        picture.y = Qt.binding(() => (viewer.height - picture.height) / 2)
    }

    contentItem: Item {
        clip: true
        focus: true
        // + and − zoom, 0 fits the picture again, the arrows move it.
        Keys.onPressed: event => {
            const pan = 48
            if (event.key === Qt.Key_Plus || event.key === Qt.Key_Equal)
                picture.scale = Math.min(8, picture.scale * 1.25)
            else if (event.key === Qt.Key_Minus)
                picture.scale = Math.max(1, picture.scale / 1.25)
            else if (event.key === Qt.Key_0)
                viewer.centre()
            else if (event.key === Qt.Key_Left)
                picture.x += pan
            else if (event.key === Qt.Key_Right)
                picture.x -= pan
            else if (event.key === Qt.Key_Up)
                picture.y += pan
            else if (event.key === Qt.Key_Down)
                picture.y -= pan
            else
                return
            event.accepted = true
        }

        Item {
            id: picture
            objectName: "viewerPicture"
            Accessible.role: Accessible.Graphic
            Accessible.name: qsTr("图片")
            // Height over width of the picture itself; none until it is known.
            readonly property size natural: shown.item ? shown.item.naturalSize : Qt.size(0, 0)
            readonly property real aspect: natural.width > 0 ? natural.height / natural.width : 0
            readonly property real fit: aspect > 0 ? Math.min(viewer.width, viewer.height / aspect) : 0
            width: fit
            height: fit * aspect

            Loader {
                id: shown
                anchors.fill: parent
                active: viewer.visible
                sourceComponent: RoundedImage { image: viewer.image }
            }

            DragHandler {}
            PinchHandler {
                minimumScale: 1
                maximumScale: 8
            }
        }

        WheelHandler {
            acceptedDevices: PointerDevice.Mouse | PointerDevice.TouchPad
            onWheel: (event) => {
                const step = event.angleDelta.y > 0 ? 1.15 : 1 / 1.15
                picture.scale = Math.max(1, Math.min(8, picture.scale * step))
            }
        }

        Row {
            anchors.top: parent.top
            anchors.right: parent.right
            anchors.margins: 16
            spacing: 12

            ViewerButton {
                objectName: "viewerSave"
                iconName: "file_download"
                tip: qsTr("保存图片")
                onClicked: {
                    viewer.close()
                    viewer.saveRequested()
                }
            }
            ViewerButton {
                objectName: "viewerClose"
                iconName: "close"
                tip: qsTr("关闭")
                onClicked: viewer.close()
            }
        }
    }

    component ViewerButton: AppIconButton {
        id: viewerButton
        implicitWidth: 44
        implicitHeight: 44
        iconSize: 24
        contentItem: AppIcon {
            name: viewerButton.iconName
            size: 24
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
            color: "white"
        }
        background: Rectangle {
            radius: width / 2
            color: Qt.rgba(1, 1, 1, 0.16)

            FocusRing {
                visible: viewerButton.visualFocus
                radius: parent.radius
                border.color: "white"
            }
        }
    }
}
