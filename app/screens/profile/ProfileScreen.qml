// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Parlo

// The avatar, nickname and user name of the account. Closes itself once saved.
Page {
    id: page
    Accessible.name: qsTr("编辑资料")

    objectName: "profileScreen"
    // The state, for the tests and the screenshot program.
    property alias profile: profileState

    focus: true
    Keys.onEscapePressed: page.StackView.view.pop()
    StackView.onActivated: nickname.field.forceActiveFocus()

    background: Rectangle { color: Theme.scheme.surface }
    header: AppBar {
        title: qsTr("编辑资料")
        onBack: page.StackView.view.pop()
    }

    ProfileScreenState {
        id: profileState
        appState: AppStateProvider.state
        view: page
        onToast: message => page.Toast.show(message)
        onSaved: if (page.StackView.view) page.StackView.view.pop()
    }

    Flickable {
        anchors.fill: parent
        contentHeight: column.implicitHeight + 48
        boundsBehavior: Flickable.StopAtBounds
        clip: true
        ScrollBar.vertical: ScrollBar {
            Accessible.name: page.Accessible.name
        }

        ColumnLayout {
            id: column
            width: Math.min(parent.width - 48, 460)
            x: (parent.width - width) / 2
            y: 28
            spacing: 16

            AbstractButton {
                id: avatarButton
                objectName: "avatarButton"
                Layout.alignment: Qt.AlignHCenter
                implicitWidth: 92
                implicitHeight: 92
                enabled: !profileState.uploading
                Accessible.role: Accessible.Button
                Accessible.name: qsTr("更换头像")
                function accessiblePressAction() { clicked() }
                Keys.onReturnPressed: clicked()
                Keys.onEnterPressed: clicked()
                onClicked: picker.open()

                contentItem: SelfAvatar {
                    size: 92
                }
                background: Rectangle {
                    x: -4
                    y: -4
                    width: parent.width + 8
                    height: parent.height + 8
                    radius: width / 2
                    color: "transparent"

                    FocusRing {
                        visible: avatarButton.visualFocus
                        radius: parent.radius
                    }
                }

                Rectangle {
                    objectName: "cameraBadge"
                    z: 1 // over the content item, which the button stacks above its other children
                    x: parent.width - width + 2
                    y: parent.height - height + 2
                    width: 30
                    height: 30
                    radius: 15
                    color: Theme.scheme.primary
                    border.width: 2
                    border.color: Theme.scheme.surface
                    AppIcon {
                        anchors.centerIn: parent
                        visible: !profileState.uploading
                        name: "photo_camera"
                        size: 16
                        color: Theme.scheme.onPrimary
                    }
                    Spinner {
                        objectName: "uploadSpinner"
                        anchors.centerIn: parent
                        visible: profileState.uploading
                        width: 16
                        height: 16
                        strokeWidth: 1.8
                        color: Theme.scheme.onPrimary
                    }
                }
                HoverHandler {
                    cursorShape: profileState.uploading ? Qt.ArrowCursor : Qt.PointingHandCursor
                }
            }

            AppText {
                Layout.fillWidth: true
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                text: qsTr("点击头像更换（支持 PNG / JPG / GIF / WEBP，≤5MB）")
                font: Theme.fonts.of(12.5)
                color: Theme.colors.textSecondary
            }

            AppCountedField {
                id: nickname
                objectName: "nicknameField"
                Layout.fillWidth: true
                Layout.topMargin: 8
                maximumLength: 32
                placeholderText: qsTr("昵称（留空则显示用户名）")
                help: qsTr("仅用于展示，不影响登录和加好友")
                text: profileState.nickname
                onTextEdited: profileState.nickname = text
                onAccepted: profileState.save()
            }

            AppCountedField {
                id: username
                objectName: "usernameField"
                Layout.fillWidth: true
                maximumLength: 32
                placeholderText: qsTr("用户名 / ID")
                help: qsTr("用于登录和被好友搜索，修改时会检查是否重复")
                text: profileState.username
                onTextEdited: profileState.username = text
                onAccepted: profileState.save()
            }

            AppButton {
                id: saveButton
                objectName: "saveProfile"
                Layout.topMargin: 8
                text: qsTr("保存")
                busy: profileState.saving
                enabled: profileState.canSave
                function accessiblePressAction() { clicked() }
                Keys.onReturnPressed: clicked()
                Keys.onEnterPressed: clicked()
                onClicked: profileState.save()
            }
        }
    }

    FilePicker {
        id: picker
        title: qsTr("选择头像")
        nameFilters: [qsTr("图片 (*.png *.jpg *.jpeg *.gif *.webp *.bmp)")]
        onChosen: (location) => profileState.pickAvatar(location)
    }
}
