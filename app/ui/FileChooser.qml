// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import QtQuick.Templates as T
import Qt.labs.folderlistmodel
import Parlo

// The app's own chooser of a file or a folder, for desktops that offer none:
// a path bar with "up", folders first, hidden files hidden, the name filters
// ("图片 (*.png *.jpg)") in a combo when there are several. A row is selected
// only once it is clicked or reached with the arrow keys; a double-click or
// Enter opens a folder or chooses a file. In a folder chooser "选择" takes the
// selected folder, or the folder shown when none is selected: an empty folder
// can be chosen too.
AppDialog {
    id: chooser

    property bool selectFolder: false
    property var nameFilters: []
    // Where the chooser starts each time it opens.
    property url currentFolder

    signal chosen(url location)

    // The folder shown, and the selected row's file URL ("" while none is selected).
    property url _folder
    property string _selected: ""

    width: T.Overlay.overlay ? Math.min(560, T.Overlay.overlay.width - 48) : 560
    height: T.Overlay.overlay ? Math.min(480, T.Overlay.overlay.height - 48) : 480
    focus: true

    onAboutToShow: {
        filterBox.currentIndex = 0
        _folder = currentFolder.toString() !== "" ? currentFolder : DesktopDialogs.homeFolder
        _selected = ""
    }
    onOpened: list.forceActiveFocus()
    onAccepted: chosen(_selected !== "" ? _selected : _folder)
    on_FolderChanged: _selected = ""

    function _patterns(filter) {
        const inBrackets = /\(([^)]*)\)/.exec(filter)
        return inBrackets ? inBrackets[1].trim().split(/\s+/) : []
    }

    // A closing chooser takes no more input.
    function _activate(index) {
        if (!opened || index < 0)
            return
        if (folders.isFolder(index))
            _folder = folders.get(index, "fileUrl")
        else
            accept()
    }

    function _goUp() {
        if (opened && folders.parentFolder.toString() !== "")
            _folder = folders.parentFolder
    }

    function _move(step) {
        if (folders.count === 0)
            return
        const from = _selected === "" ? -1 : folders.indexOf(_selected)
        const to = from < 0 ? (step > 0 ? 0 : folders.count - 1) : Math.max(0, Math.min(folders.count - 1, from + step))
        _selected = folders.get(to, "fileUrl").toString()
        list.positionViewAtIndex(to, ListView.Contain)
    }

    FolderListModel {
        id: folders
        folder: chooser._folder
        showDirsFirst: true
        showHidden: false
        showDotAndDotDot: false
        showFiles: !chooser.selectFolder
        caseSensitive: false
        sortCaseSensitive: false
        nameFilters: chooser.nameFilters.length > 0 ? chooser._patterns(chooser.nameFilters[filterBox.currentIndex])
                                                    : []
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 10

        RowLayout {
            Layout.fillWidth: true
            spacing: 8

            AppIconButton {
                objectName: "chooserUp"
                iconName: "arrow_upward"
                tip: qsTr("上一级")
                enabled: folders.parentFolder.toString() !== ""
                onClicked: chooser._goUp()
            }

            Rectangle {
                objectName: "chooserPathBar"
                Layout.fillWidth: true
                implicitHeight: 36
                radius: Theme.styles.fieldRadius
                color: Theme.colors.fill

                AppText {
                    objectName: "chooserPath"
                    anchors.fill: parent
                    anchors.leftMargin: 12
                    anchors.rightMargin: 12
                    verticalAlignment: Text.AlignVCenter
                    text: Format.localPath(chooser._folder)
                    textFormat: Text.PlainText
                    // The end of a long path tells where one is.
                    elide: Text.ElideLeft
                    font: Theme.fonts.of(13)
                    color: Theme.colors.textPrimary
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                }
            }
        }

        ListView {
            id: list
            objectName: "chooserList"
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            model: folders
            // Selection is the chooser's own: a list's current item would be the
            // first row before anything is chosen.
            keyNavigationEnabled: false
            activeFocusOnTab: true
            currentIndex: -1
            boundsBehavior: Flickable.StopAtBounds
            Accessible.role: Accessible.List
            Accessible.name: chooser.title
            ScrollBar.vertical: ScrollBar {
                Accessible.name: chooser.title
            }

            Keys.onUpPressed: chooser._move(-1)
            Keys.onDownPressed: chooser._move(1)
            Keys.onReturnPressed: chooser._activate(folders.indexOf(chooser._selected))
            Keys.onEnterPressed: chooser._activate(folders.indexOf(chooser._selected))
            Keys.onPressed: (event) => {
                if (event.key === Qt.Key_Backspace) {
                    chooser._goUp()
                    event.accepted = true
                }
            }

            delegate: AbstractButton {
                id: row
                required property int index
                required property string fileName
                required property url fileUrl
                required property bool fileIsDir
                readonly property bool chosen: chooser._selected === fileUrl.toString()

                objectName: "chooserRow_" + fileName
                width: ListView.view.width
                implicitHeight: 36
                leftPadding: 10
                rightPadding: 10
                focusPolicy: Qt.NoFocus
                text: fileName
                Accessible.role: Accessible.ListItem
                Accessible.name: fileName
                Accessible.selected: chosen

                onClicked: {
                    chooser._selected = fileUrl.toString()
                    list.forceActiveFocus()
                }
                onDoubleClicked: chooser._activate(index)

                contentItem: RowLayout {
                    spacing: 10
                    AppIcon {
                        name: row.fileIsDir ? "folder" : "description"
                        size: 20
                        color: row.fileIsDir ? Theme.colors.accent : Theme.colors.textSecondary
                    }
                    AppText {
                        Layout.fillWidth: true
                        text: row.fileName
                        textFormat: Text.PlainText
                        elide: Text.ElideMiddle
                        font: Theme.fonts.of(14)
                        color: Theme.colors.textPrimary
                    }
                }
                background: Rectangle {
                    radius: 8
                    color: row.chosen ? Theme.colors.selected
                                      : row.hovered ? Theme.colors.hover : "transparent"
                }
            }

            AppText {
                anchors.centerIn: parent
                visible: folders.status === FolderListModel.Ready && folders.count === 0
                text: chooser.selectFolder ? qsTr("此文件夹中没有文件夹") : qsTr("此文件夹为空")
                font: Theme.fonts.of(13)
                color: Theme.colors.textSecondary
            }
        }

        // One filter is stated; among several the user picks. Either way it wraps
        // rather than being cut off.
        AppText {
            objectName: "chooserFilterLabel"
            Layout.fillWidth: true
            visible: chooser.nameFilters.length === 1
            text: chooser.nameFilters.length === 1 ? chooser.nameFilters[0] : ""
            wrapMode: Text.Wrap
            font: Theme.fonts.of(13)
            color: Theme.colors.textSecondary
        }

        ComboBox {
            id: filterBox
            objectName: "chooserFilters"
            Layout.fillWidth: true
            visible: chooser.nameFilters.length > 1
            model: chooser.nameFilters
            font: Theme.fonts.of(13)
            Accessible.name: qsTr("文件类型")
            onActivated: chooser._selected = ""

            contentItem: Text {
                leftPadding: 12
                rightPadding: filterBox.indicator.width + 8
                verticalAlignment: Text.AlignVCenter
                text: filterBox.displayText
                textFormat: Text.PlainText
                elide: Text.ElideRight
                font: filterBox.font
                color: Theme.colors.textPrimary
            }
            indicator: AppIcon {
                x: filterBox.width - width - 8
                y: (filterBox.height - height) / 2
                name: "expand_more"
                size: 20
                color: Theme.colors.textSecondary
            }
            background: Rectangle {
                implicitHeight: 36
                radius: Theme.styles.fieldRadius
                color: filterBox.hovered ? Theme.colors.hover : Theme.colors.fill

                FocusRing {
                    visible: filterBox.visualFocus
                    radius: parent.radius
                }
            }
            delegate: ItemDelegate {
                required property int index
                required property string modelData
                objectName: "chooserFilter_" + index
                width: ListView.view.width
                text: modelData
                font: filterBox.font
                highlighted: filterBox.highlightedIndex === index
                contentItem: Text {
                    text: parent.text
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    font: parent.font
                    color: Theme.colors.textPrimary
                }
                background: Rectangle {
                    radius: 6
                    color: parent.highlighted ? Theme.colors.hover : "transparent"
                }
            }
            popup: Popup {
                y: filterBox.height + 4
                width: filterBox.width
                padding: 4
                contentItem: ListView {
                    clip: true
                    implicitHeight: contentHeight
                    model: filterBox.popup.visible ? filterBox.delegateModel : null
                    currentIndex: filterBox.highlightedIndex
                }
                background: Rectangle {
                    color: Theme.scheme.surface
                    border.color: Theme.colors.border
                    radius: 8
                }
            }
        }
    }

    actions: [
        AppTextButton {
            objectName: "chooserCancel"
            text: qsTr("取消")
            DialogButtonBox.buttonRole: DialogButtonBox.RejectRole
        },
        AppTextButton {
            objectName: "chooserAccept"
            text: chooser.selectFolder ? qsTr("选择") : qsTr("打开")
            enabled: chooser.selectFolder || chooser._selected !== ""
            DialogButtonBox.buttonRole: DialogButtonBox.AcceptRole
        }
    ]
}
