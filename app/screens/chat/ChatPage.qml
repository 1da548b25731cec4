import QtQuick
import QtQuick.Controls.Basic
import Parlo

// Stands in for the full-page conversation until it lands.
Page {
    id: page

    property double peerId
    property string peerName
    property string peerPublicKey
    property bool isOwnDevice
    property string deviceId

    background: Rectangle { color: Theme.scheme.surface }

    header: Row {
        height: 56
        AppTextButton {
            objectName: "back"
            anchors.verticalCenter: parent.verticalCenter
            text: "←"
            Accessible.name: "返回"
            onClicked: page.StackView.view.pop()
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: page.peerName
            textFormat: Text.PlainText
            font: Theme.font(15, Font.DemiBold)
            color: Theme.scheme.onSurface
        }
    }

    ChatView {
        anchors.fill: parent
        peerId: page.peerId
        peerName: page.peerName
        peerPublicKey: page.peerPublicKey
        isOwnDevice: page.isOwnDevice
        deviceId: page.deviceId
        showHeader: false
    }
}
