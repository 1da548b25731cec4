// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import QtQuick.Dialogs
import Parlo

// Asks for a file or a folder: through the desktop's own chooser where its
// platform theme offers one, through the app's FileChooser otherwise (Qt's
// built-in fallback is not made for the app's themes). `open()`, then
// `chosen(location)` once the user has chosen.
Item {
    id: picker

    property string title
    property bool selectFolder: false
    property var nameFilters: []
    property url currentFolder

    signal chosen(url location)

    function open() {
        if (!DesktopDialogs.nativeFileDialogs) {
            own.open()
            return
        }
        desktop.active = true
        desktop.item.open()
    }

    FileChooser {
        id: own
        objectName: "fileChooser"
        title: picker.title
        selectFolder: picker.selectFolder
        nameFilters: picker.nameFilters
        currentFolder: picker.currentFolder
        onChosen: (location) => picker.chosen(location)
    }

    Loader {
        id: desktop
        active: false
        sourceComponent: picker.selectFolder ? folderDialog : fileDialog
    }

    Component {
        id: fileDialog
        FileDialog {
            title: picker.title
            fileMode: FileDialog.OpenFile
            nameFilters: picker.nameFilters
            currentFolder: picker.currentFolder
            onAccepted: picker.chosen(selectedFile)
        }
    }

    Component {
        id: folderDialog
        FolderDialog {
            title: picker.title
            currentFolder: picker.currentFolder
            onAccepted: picker.chosen(selectedFolder)
        }
    }
}
