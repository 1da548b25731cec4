// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import Parlo

// A 1-pixel line in the border colour; give it a width (or a height when upright).
Rectangle {
    implicitWidth: Theme.styles.dividerThickness
    implicitHeight: Theme.styles.dividerThickness
    color: Theme.colors.border
}
