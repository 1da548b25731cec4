// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import Parlo

// What a chat view shows for the actions on its messages: the message menu at
// the pointer and the forward picker, each built the first time it opens. Their
// notices reach the view's toast.
Item {
    id: actionsLayer

    required property ChatViewState chat
    // The message the open menu is for.
    property double messageId: -1

    // Nothing opens for a message without entries (a recalled one).
    function openMenu(messageId, x, y) {
        const entries = chat.actions.menuEntries(messageId)
        if (entries.length === 0)
            return
        actionsLayer.messageId = messageId
        menu.active = true
        menu.item.entries = entries
        menu.item.popup(actionsLayer, x, y)
    }

    Loader {
        id: menu
        active: false
        sourceComponent: MessageMenu {
            onChosen: value => actionsLayer.chat.actions.choose(value, actionsLayer.messageId)
        }
    }

    Loader {
        id: forwardPicker
        active: false
        sourceComponent: ForwardPickerDialog {
            property double messageId: -1
            onPicked: target => actionsLayer.chat.actions.forward(messageId, target)
        }
    }

    // A forward to a friend whose key changed waits for this answer.
    Loader {
        id: forwardConfirm
        active: false
        sourceComponent: KeyChangeSendConfirm {
            onAccepted: actionsLayer.chat.actions.confirmForward()
            onClosed: actionsLayer.chat.actions.cancelForward()
        }
    }

    Connections {
        target: actionsLayer.chat.actions
        function onForwardRequested(messageId) {
            forwardPicker.active = true
            forwardPicker.item.messageId = messageId
            forwardPicker.item.open()
        }
        function onForwardConfirmationRequested() {
            forwardConfirm.active = true
            forwardConfirm.item.open()
        }
    }
}
