import QtQuick
import Parlo

// Stands in for the conversation pane until it lands.
Rectangle {
    property double peerId
    property string peerName
    property string peerPublicKey
    property bool isOwnDevice
    property string deviceId
    property bool showHeader: true

    color: Theme.scheme.surface

    Text {
        anchors.centerIn: parent
        text: parent.peerName
        textFormat: Text.PlainText
        font: Theme.font(15, Font.DemiBold)
        color: Theme.scheme.onSurface
    }
}
