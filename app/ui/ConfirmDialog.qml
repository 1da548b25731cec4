// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import QtQuick.Controls.Basic
import Parlo

// Asks before something that cannot be undone. `accepted` on the red confirm
// button or Enter; "取消", Escape and a click outside answer no.
AppDialog {
    id: dialog

    property string text
    property string confirmText

    preferredWidth: 360
    focus: true
    // Without a title, the question names it.
    accessibleName: title.length > 0 ? title : text

    AppText {
        objectName: "confirmText"
        width: dialog.availableWidth
        text: dialog.text
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        font: Theme.fonts.of(14)
        color: Theme.scheme.onSurface
        // Holds the focus, so Enter confirms.
        focus: true
        Keys.onReturnPressed: dialog.accept()
        Keys.onEnterPressed: dialog.accept()
    }

    actions: [
        AppTextButton {
            objectName: "cancel"
            text: qsTr("取消")
            DialogButtonBox.buttonRole: DialogButtonBox.RejectRole
        },
        AppTextButton {
            objectName: "confirm"
            text: dialog.confirmText
            danger: true
            DialogButtonBox.buttonRole: DialogButtonBox.AcceptRole
        }
    ]
}
