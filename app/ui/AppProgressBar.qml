// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import QtQuick.Controls.Basic
import Parlo

// A thin linear progress bar. The fill shows exactly `value`, never an animated
// approach to it; while indeterminate a short piece runs along the track instead.
ProgressBar {
    id: bar

    property color trackColor: Theme.colors.border
    property color fillColor: Theme.scheme.primary

    background: Rectangle {
        implicitWidth: 160
        implicitHeight: 3
        radius: height / 2
        color: bar.trackColor
    }

    contentItem: Item {
        clip: true

        Rectangle {
            objectName: "progressFill"
            visible: !bar.indeterminate
            width: bar.visualPosition * parent.width
            height: parent.height
            radius: height / 2
            color: bar.fillColor
        }

        // A piece of its own: an animator leaves x wherever it stopped.
        Rectangle {
            id: runner
            visible: bar.indeterminate
            width: parent.width * 0.3
            height: parent.height
            radius: height / 2
            color: bar.fillColor
            XAnimator on x {
                running: bar.indeterminate && bar.visible
                from: -runner.width
                to: bar.width
                duration: 1100
                loops: Animation.Infinite
            }
        }
    }
}
