// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import QtQuick.Controls.Basic
import Parlo

// A picker open over an empty page: "device" or "forward".
ApplicationWindow {
    required property bool dark
    required property string picker

    width: 560
    height: 480
    color: Theme.scheme.surface
    font: Theme.styles.body
    Component.onCompleted: {
        Theme.mode = dark ? Theme.Dark : Theme.Light
        if (picker === "device")
            devices.openFor("小林的电脑")
        else
            targets.open()
    }

    DevicePickerDialog {
        id: devices
        closePolicy: Popup.NoAutoClose
    }
    ForwardPickerDialog {
        id: targets
        closePolicy: Popup.NoAutoClose
    }
}
