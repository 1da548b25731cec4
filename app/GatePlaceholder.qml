import QtQuick
import Parlo

// Stands in for the sign-in and home screens until they are built.
Rectangle {
    property alias title: label.text
    color: Theme.scheme.surface

    Column {
        anchors.centerIn: parent
        spacing: 16
        BrandMark {
            anchors.horizontalCenter: parent.horizontalCenter
            size: 48
        }
        Text {
            id: label
            anchors.horizontalCenter: parent.horizontalCenter
            color: Theme.scheme.onSurface
            font.pixelSize: 17
            font.weight: Font.DemiBold
        }
    }
}
