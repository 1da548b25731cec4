// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import Parlo

// The application icon as a rounded square.
RoundedImage {
    property real size: 48

    width: size
    height: size
    radius: 0.24 * size
    source: Qt.resolvedUrl("../assets/icon.png")
}
