// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick

// "注释" in a comment is not shown.
Column {
    Text { text: qsTr("已标记") }
    Text { text: "未标记" }
    Text { text: qsTr("%1，%2").arg("a").arg("b") }
    Text { text: ["a", "b"].join("，") }
}
