// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import QtQuick.Controls.Basic
import Parlo

// A picture in the chat, 220 pixels wide; a placeholder until it is fetched and
// decoded. A click opens it; the peer's pictures carry a button that saves them.
Item {
    id: tile

    property double messageId
    property bool mine
    property PictureLoader pictures
    property MediaSaving saving
    // Whether the tile and its button are Tab stops (in a chat, only the focused message's are).
    property bool tabStops: true

    // The revision is compared, not just read: a bare read is compiled away, and
    // with it the update when the picture or its saving changes.
    readonly property var shown: pictures !== null && pictures.revision >= 0 ? pictures.tile(messageId) : ({})
    readonly property bool drawn: shown.drawn === true
    readonly property bool busy: saving !== null && saving.revision >= 0 && saving.isSaving(messageId)

    implicitWidth: 220
    implicitHeight: drawn ? Math.round(220 * shown.aspect) : 150
    // Not a button: the save button inside is one.
    Accessible.role: Accessible.Graphic
    Accessible.name: qsTr("图片")
    Accessible.description: qsTr("点击查看大图")
    activeFocusOnTab: tabStops
    Keys.onSpacePressed: pictures.open(messageId)
    Keys.onReturnPressed: pictures.open(messageId)

    Loader {
        objectName: "pictureImage"
        anchors.fill: parent
        active: tile.drawn
        // The picture goes straight from the loader into the image: kept inside
        // `shown`, the engine would release it, and a tile built again drew nothing.
        sourceComponent: RoundedImage {
            radius: 12
            image: tile.pictures.revision >= 0 ? tile.pictures.picture(tile.messageId) : null
        }
    }

    // Most tiles show their picture: the placeholder, its spinner and its label are built
    // only while there is none.
    Loader {
        anchors.fill: parent
        active: !tile.drawn
        sourceComponent: Rectangle {
            objectName: "picturePlaceholder"
            radius: 12
            color: Theme.colors.fill
            border.width: 1
            border.color: Theme.colors.border

            Spinner {
                anchors.centerIn: parent
                visible: tile.shown.loading === true
            }
            Column {
                anchors.centerIn: parent
                width: parent.width - 24
                visible: tile.shown.loading !== true
                spacing: 6
                AppIcon {
                    anchors.horizontalCenter: parent.horizontalCenter
                    name: tile.shown.label ? "broken_image" : "image"
                    size: 32
                    color: Theme.colors.textSecondary
                }
                AppText {
                    objectName: "pictureLabel"
                    width: parent.width
                    visible: text !== ""
                    text: tile.shown.label || ""
                    textFormat: Text.PlainText
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.Wrap
                    maximumLineCount: 3
                    elide: Text.ElideRight
                    font: Theme.fonts.of(12)
                    color: Theme.colors.textSecondary
                }
            }
        }
    }

    Loader {
        anchors.fill: parent
        active: tile.activeFocus
        sourceComponent: FocusRing { radius: 12 }
    }

    TapHandler {
        onTapped: tile.pictures.open(tile.messageId)
    }
    HoverHandler {
        cursorShape: Qt.PointingHandCursor
    }

    // A button of its own takes the click, so the tile beneath does not open the
    // viewer as well; while it saves, its spinner takes clicks and does nothing.
    AbstractButton {
        id: download
        objectName: "pictureDownload"
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: 8
        width: 32
        height: 32
        visible: !tile.mine
        focusPolicy: tile.tabStops ? Qt.TabFocus : Qt.NoFocus
        Accessible.role: Accessible.Button
        Accessible.name: qsTr("下载图片")
        onClicked: if (!tile.busy) tile.saving.save(tile.messageId)
        function accessiblePressAction() { clicked() }
        Keys.onReturnPressed: clicked()
        Keys.onEnterPressed: clicked()

        background: Rectangle {
            radius: width / 2
            color: Qt.rgba(0, 0, 0, 0.45)

            Loader {
                anchors.fill: parent
                active: download.visualFocus
                sourceComponent: FocusRing {
                    radius: width / 2
                    border.color: "white"
                }
            }
        }
        contentItem: Item {
            Loader {
                anchors.centerIn: parent
                active: tile.busy
                sourceComponent: Spinner {
                    width: 18
                    height: 18
                    color: "white"
                }
            }
            AppIcon {
                anchors.centerIn: parent
                visible: !tile.busy
                name: "file_download"
                size: 20
                color: "white"
            }
        }
        AppToolTip {
            visible: download.hovered || download.visualFocus
            text: qsTr("下载图片")
        }
    }
}
