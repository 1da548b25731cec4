// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Parlo

// The files and pictures in the save folders: open one, delete one, or clear them all.
Page {
    id: page
    Accessible.name: qsTr("文件与图片")

    objectName: "storageScreen"
    // The state, for the tests and the screenshot program.
    property alias storage: storageState

    focus: true
    Keys.onEscapePressed: page.StackView.view.pop()
    StackView.onActivated: forceActiveFocus()

    background: Rectangle { color: Theme.scheme.surface }
    header: AppBar {
        title: qsTr("文件与图片")
        onBack: page.StackView.view.pop()

        AppTextButton {
            objectName: "clearAll"
            visible: !storageState.loading && !storageState.empty
            text: qsTr("全部清理")
            danger: true
            onClicked: clearAll.open()
        }
    }

    StorageScreenState {
        id: storageState
        appState: AppStateProvider.state
        view: page
        onToast: message => page.Toast.show(message)
    }

    Spinner {
        objectName: "storageLoading"
        anchors.centerIn: parent
        visible: storageState.loading
    }

    Flickable {
        id: body

        readonly property real pullDistance: Math.max(0, -verticalOvershoot)

        anchors.fill: parent
        visible: !storageState.loading
        contentHeight: column.implicitHeight + 24
        boundsBehavior: Flickable.DragOverBounds
        clip: true
        ScrollBar.vertical: ScrollBar {
            Accessible.name: page.Accessible.name
        }
        onDragEnded: if (pullDistance > 64) storageState.refresh()

        Column {
            id: column
            width: Math.min(body.width - 24, 720)
            x: (body.width - width) / 2

            StorageHeading {
                width: parent.width
                heading: storageState.imageHeading
                folder: storageState.imageFolder
            }
            Repeater {
                model: storageState.images
                SavedFileRow {
                    width: column.width
                    picture: true
                    onClicked: storageState.open(path)
                    onRemoveRequested: storageState.remove(path)
                }
            }
            StorageHeading {
                width: parent.width
                heading: storageState.fileHeading
                folder: storageState.fileFolder
            }
            Repeater {
                model: storageState.files
                SavedFileRow {
                    width: column.width
                    onClicked: storageState.open(path)
                    onRemoveRequested: storageState.remove(path)
                }
            }
            AppText {
                objectName: "storageEmpty"
                visible: storageState.empty
                width: parent.width
                topPadding: 32
                horizontalAlignment: Text.AlignHCenter
                text: qsTr("暂无保存的文件")
                font: Theme.fonts.of(13)
                color: Theme.colors.textSecondary
            }
        }
    }

    Spinner {
        objectName: "pullIndicator"
        anchors.horizontalCenter: parent.horizontalCenter
        y: Math.min(body.pullDistance, 64) / 2 - height / 2 + 8
        visible: body.pullDistance > 0 || storageState.refreshing
        opacity: storageState.refreshing ? 1 : Math.min(1, body.pullDistance / 64)
    }

    ConfirmDialog {
        id: clearAll
        objectName: "clearAllDialog"
        title: qsTr("清理全部")
        text: qsTr("将删除下列目录中保存的所有文件与图片，此操作不可恢复。") + "\n\n" + storageState.folders.join("\n")
        confirmText: qsTr("确认清理")
        onAccepted: storageState.clearAll()
    }
}
