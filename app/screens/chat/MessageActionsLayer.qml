import QtQuick
import Parlo

// What a chat view shows for the actions on its messages: the message menu at
// the pointer and the forward picker. Their notices reach the view's toast.
Item {
    id: layer

    required property ChatViewState chat
    // The message the open menu is for.
    property double messageId: -1

    // Nothing opens for a message without entries (a recalled one).
    function openMenu(messageId, x, y) {
        const entries = chat.actions.menuEntries(messageId)
        if (entries.length === 0)
            return
        layer.messageId = messageId
        menu.entries = entries
        menu.popup(layer, x, y)
    }

    MessageMenu {
        id: menu
        onChosen: value => layer.chat.actions.choose(value, layer.messageId)
    }

    ForwardPickerDialog {
        id: forwardPicker
        property double messageId: -1
        onPicked: target => layer.chat.actions.forward(messageId, target)
    }

    Connections {
        target: layer.chat.actions
        function onForwardRequested(messageId) {
            forwardPicker.messageId = messageId
            forwardPicker.open()
        }
    }
}
