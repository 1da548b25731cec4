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
    // Height over width.
    property real aspect: 1

    signal saveRequested()

    parent: T.Overlay.overlay
    x: 0
    y: 0
    width: parent ? parent.width : 0
    height: parent ? parent.height : 0
    padding: 0
    modal: true
    focus: true
    closePolicy: Popup.CloseOnEscape
    enter: null
    exit: null
    background: Rectangle { color: Qt.rgba(0, 0, 0, 0.9) }

    onOpened: {
        picture.scale = 1
        picture.x = (viewer.width - picture.width) / 2
        picture.y = (viewer.height - picture.height) / 2
    }

    contentItem: Item {
        clip: true

        Item {
            id: picture
            objectName: "viewerPicture"
            readonly property real fit: Math.min(viewer.width, viewer.height / viewer.aspect)
            width: fit
            height: fit * viewer.aspect
            x: (viewer.width - width) / 2
            y: (viewer.height - height) / 2

            Loader {
                anchors.fill: parent
                active: viewer.opened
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
                tip: "保存图片"
                onClicked: {
                    viewer.close()
                    viewer.saveRequested()
                }
            }
            ViewerButton {
                objectName: "viewerClose"
                iconName: "close"
                tip: "关闭"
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
