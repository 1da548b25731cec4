import QtQuick
import QtQuick.Controls.Basic
import Parlo

// A thin linear progress bar: primary on a border-coloured track.
ProgressBar {
    id: bar

    background: Rectangle {
        implicitWidth: 160
        implicitHeight: 3
        radius: height / 2
        color: Theme.colors.border
    }

    contentItem: Item {
        Rectangle {
            width: bar.visualPosition * parent.width
            height: parent.height
            radius: height / 2
            color: Theme.scheme.primary
        }
    }
}
