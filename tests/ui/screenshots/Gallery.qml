// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Templates as T
import QtQuick.Layouts
import Parlo

// Every shared control on one page, with texts of the app (translated as there).
ApplicationWindow {
    id: window

    required property bool dark

    width: 1000
    height: 760
    color: Theme.scheme.surface
    font: Theme.styles.body
    Component.onCompleted: {
        Theme.mode = dark ? Theme.Dark : Theme.Light
        typed.forceActiveFocus()
        Toast.show(qsTranslate("HomeScreenState", "已添加 %1").arg("alice"))
    }

    component Caption: AppText {
        font: Theme.fonts.of(12, Font.DemiBold, 0.4)
        color: Theme.colors.textSecondary
    }

    component Row2: RowLayout {
        spacing: 16
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 24
        spacing: 14

        Caption { text: "品牌与进度" }
        Row2 {
            BrandMark { size: 28 }
            BrandMark { size: 48 }
            BrandMark { size: 54 }
            Spinner {
                width: 22
                height: 22
                strokeWidth: 2.2
                color: Qt.alpha(Theme.scheme.onSurface, 0.35)
            }
            Spinner { width: 14; height: 14; strokeWidth: 2 }
            AppProgressBar {
                value: 0.4
                Layout.preferredWidth: 200
            }
        }

        Caption { text: "头像" }
        Row2 {
            AppAvatar { name: "alice"; size: 28; online: true }
            AppAvatar { name: "张三"; size: 32; online: false }
            AppAvatar { name: "👍🏽ok"; size: 40 }
            AppAvatar { name: ""; size: 40; online: true }
            AppAvatar { name: "zoe"; size: 56; online: false }
            AppAvatar { name: "李四"; size: 92; online: true }
        }

        Caption { text: "按钮与输入" }
        Row2 {
            AppButton { text: qsTranslate("LoginScreen", "登录"); Layout.preferredWidth: 220; Layout.fillWidth: false }
            AppButton { text: qsTranslate("LoginScreen", "注册"); busy: true; enabled: false; Layout.preferredWidth: 220; Layout.fillWidth: false }
            AppTextButton { text: qsTranslate("LoginScreen", "注册") }
            AppTextButton {
                id: back
                text: qsTranslate("AuthLayout", "返回")
                AppToolTip {
                    delay: 0
                    visible: true
                    text: qsTranslate("AuthLayout", "返回")
                }
            }
        }
        Row2 {
            AppTextField { placeholderText: qsTranslate("LoginScreen", "用户名"); Layout.preferredWidth: 220; Layout.fillWidth: false }
            AppTextField { id: typed; text: "alice"; placeholderText: qsTranslate("LoginScreen", "用户名"); Layout.preferredWidth: 220; Layout.fillWidth: false }
            AppTextField {
                text: "secret"
                placeholderText: qsTranslate("LoginScreen", "密码")
                echoMode: TextInput.Password
                error: true
                Layout.preferredWidth: 220
                Layout.fillWidth: false
            }
        }

        Caption { text: "列表" }
        Rectangle {
            Layout.preferredWidth: 300
            Layout.preferredHeight: 132
            color: Theme.colors.sidebar
            Column {
                anchors.fill: parent
                anchors.margins: 6
                Repeater {
                    model: [
                        { name: "alice", preview: qsTranslate("ConversationListModel", "文本消息"), time: new Date(2023, 11, 31), online: true },
                        { name: "王小明", preview: qsTranslate("ConversationListModel", "[图片]"), time: new Date(2024, 2, 7), online: false }
                    ]
                    HoverBox {
                        id: row
                        required property var modelData
                        required property int index
                        width: parent.width
                        height: 56
                        borderRadius: 10
                        selected: index === 0
                        Accessible.name: modelData.name
                        RowLayout {
                            anchors.fill: parent
                            anchors.leftMargin: 10
                            anchors.rightMargin: 10
                            spacing: 10
                            AppAvatar { name: row.modelData.name; size: 32; online: row.modelData.online }
                            Column {
                                Layout.fillWidth: true
                                AppText {
                                    text: row.modelData.name
                                    textFormat: Text.PlainText
                                    font: Theme.fonts.of(14, Font.Medium)
                                    color: Theme.scheme.onSurface
                                }
                                AppText {
                                    text: row.modelData.preview
                                    font: Theme.fonts.of(12)
                                    color: Theme.colors.textSecondary
                                }
                            }
                            AppText {
                                text: Format.listTime(row.modelData.time)
                                font: Theme.fonts.of(11)
                                color: Theme.colors.textSecondary
                            }
                        }
                    }
                }
                AppDivider { width: parent.width; }
                AppText {
                    topPadding: 4
                    leftPadding: 10
                    text: "report.pdf · " + Format.bytes(1536)
                    font: Theme.fonts.of(12)
                    color: Theme.colors.textSecondary
                }
            }
        }

        Caption { text: "配色" }
        Flow {
            Layout.fillWidth: true
            spacing: 8
            Repeater {
                model: ["sidebar", "fill", "hover", "selected", "accent", "onAccent", "peerBubble",
                        "textPrimary", "border", "textSecondary"]
                Column {
                    required property string modelData
                    spacing: 4
                    Rectangle {
                        width: 84
                        height: 28
                        radius: 6
                        color: Theme.colors[modelData]
                        border.width: 1
                        border.color: Theme.colors.border
                    }
                    AppText {
                        text: modelData
                        font: Theme.fonts.of(11)
                        color: Theme.colors.textSecondary
                    }
                }
            }
        }

        Item { Layout.fillHeight: true }
    }

    ToastView {
        parent: T.Overlay.overlay
        anchors.fill: parent
        z: 1000
        queue: Toast.queue
    }
}
