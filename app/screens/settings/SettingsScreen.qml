// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Parlo

// This device's name, where received files go, and the account.
Page {
    id: page
    Accessible.name: qsTr("设置")

    objectName: "settingsScreen"
    focus: true
    Keys.onEscapePressed: page.StackView.view.pop()
    StackView.onActivated: forceActiveFocus()

    background: Rectangle { color: Theme.scheme.surface }
    header: AppBar {
        title: qsTr("设置")
        onBack: page.StackView.view.pop()
    }

    SettingsScreenState {
        id: settings
        appState: AppStateProvider.state
        onToast: message => page.Toast.show(message)
        // The gate shows the sign-in screen under the first page.
        onAccountDeleted: if (page.StackView.view) page.StackView.view.pop(null)
    }

    component Heading: AppText {
        Layout.fillWidth: true
        Layout.leftMargin: 16
        Layout.topMargin: 18
        Layout.bottomMargin: 4
        font: Theme.fonts.of(12.5, Font.DemiBold)
        color: Theme.colors.textSecondary
    }

    Flickable {
        anchors.fill: parent
        contentHeight: column.implicitHeight + 24
        boundsBehavior: Flickable.StopAtBounds
        clip: true
        ScrollBar.vertical: ScrollBar {
            Accessible.name: page.Accessible.name
        }

        ColumnLayout {
            id: column
            width: Math.min(parent.width - 24, 720)
            x: (parent.width - width) / 2
            spacing: 2

            Heading { text: qsTr("本机") }
            SettingsEntry {
                objectName: "deviceNameEntry"
                Layout.fillWidth: true
                iconName: "devices"
                text: qsTr("本机名称")
                value: settings.deviceNameLine
                onClicked: deviceName.open()
            }
            SettingsEntry {
                objectName: "messageNotificationsEntry"
                Layout.fillWidth: true
                iconName: "notifications"
                text: qsTr("新消息通知")
                checkable: true
                checked: settings.messageNotifications
                onToggled: settings.setMessageNotifications(checked)
            }

            SettingsEntry {
                objectName: "highContrastEntry"
                Layout.fillWidth: true
                iconName: "contrast"
                text: qsTr("高对比度")
                checkable: true
                checked: AppStateProvider.state.highContrast
                onToggled: AppStateProvider.state.highContrast = checked
            }
            SettingsEntry {
                objectName: "languageEntry"
                Layout.fillWidth: true
                iconName: "language"
                text: qsTr("语言")
                value: language.nameOf(Language.choice)
                onClicked: language.open()
            }

            Heading { text: qsTr("保存位置") }
            SettingsEntry {
                objectName: "fileDirEntry"
                Layout.fillWidth: true
                iconName: "folder"
                text: qsTr("文件保存位置")
                value: settings.fileDirLine
                onClicked: fileFolder.open()
            }
            SettingsEntry {
                objectName: "imageDirEntry"
                Layout.fillWidth: true
                iconName: "image"
                text: qsTr("图片保存位置")
                value: settings.imageDirLine
                onClicked: imageFolder.open()
            }
            SettingsEntry {
                objectName: "storageEntry"
                Layout.fillWidth: true
                iconName: "cleaning_services"
                text: qsTr("展示和清理文件、图片")
                onClicked: page.StackView.view.push(storagePage)
            }

            Heading { text: qsTr("账号") }
            SettingsEntry {
                objectName: "profileEntry"
                Layout.fillWidth: true
                iconName: "person"
                text: qsTr("编辑资料")
                value: qsTr("头像 · 昵称 · 用户名")
                onClicked: page.StackView.view.push(profilePage)
            }
            SettingsEntry {
                objectName: "deleteAccountEntry"
                Layout.fillWidth: true
                iconName: "person_remove"
                text: qsTr("注销账号")
                danger: true
                onClicked: deleteAccount.open()
            }
        }
    }

    DeviceNameDialog {
        id: deviceName
        current: settings.deviceName
        onSubmitted: name => settings.setDeviceName(name)
    }
    LanguageDialog {
        id: language
        choice: Language.choice
        onChosen: choice => AppStateProvider.state.language = choice
    }
    FolderChoiceDialog {
        id: fileFolder
        objectName: "fileFolderDialog"
        title: qsTr("文件保存位置")
        startFolder: settings.fileFolder
        onFolderPicked: folder => settings.chooseFolder(SettingsScreenState.Files, folder)
        onResetRequested: settings.resetFolder(SettingsScreenState.Files)
    }
    FolderChoiceDialog {
        id: imageFolder
        objectName: "imageFolderDialog"
        title: qsTr("图片保存位置")
        startFolder: settings.imageFolder
        onFolderPicked: folder => settings.chooseFolder(SettingsScreenState.Images, folder)
        onResetRequested: settings.resetFolder(SettingsScreenState.Images)
    }
    DeleteAccountDialog {
        id: deleteAccount
        username: settings.username
        onConfirmed: typed => settings.deleteAccount(typed)
    }

    Component {
        id: storagePage
        StorageScreen {}
    }
    Component {
        id: profilePage
        ProfileScreen {}
    }
}
