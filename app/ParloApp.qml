// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Templates as T
import Parlo

// The root window: theme, the toolkit's locale, the gate and the toast overlay.
// The runner shows it once the first frame is ready.
ApplicationWindow {
    id: root

    title: "Parlo"
    // The command line without the program name, handed over by the runner.
    property var arguments: []
    visible: false
    // Never larger than the screen's free area (a small or scaled screen).
    width: Math.min(1280, Screen.desktopAvailableWidth)
    height: Math.min(720, Screen.desktopAvailableHeight)
    color: Theme.scheme.surface
    locale: Qt.locale("en_US")
    font: Theme.styles.body

    // The toolkit's own controls follow the theme too.
    palette {
        window: Theme.scheme.surface
        windowText: Theme.scheme.onSurface
        base: Theme.colors.fill
        alternateBase: Theme.colors.sidebar
        text: Theme.scheme.onSurface
        button: Theme.scheme.primary
        buttonText: Theme.scheme.onPrimary
        brightText: Theme.scheme.onError
        highlight: Theme.colors.accent
        highlightedText: Theme.colors.onAccent
        placeholderText: Theme.colors.textSecondary
        toolTipBase: Theme.styles.tooltipBackground
        toolTipText: Theme.scheme.onPrimary
        light: Theme.colors.hover
        midlight: Theme.colors.selected
        mid: Theme.colors.border
        dark: Theme.colors.textSecondary
        shadow: Theme.colors.border
        link: Theme.colors.accent
    }

    // The state is made at its first read, in the folder the arguments name: they are
    // handed over before anything reads it.
    property bool argumentsGiven: false
    Component.onCompleted: {
        AppStateProvider.arguments = root.arguments
        argumentsGiven = true
    }

    // The user's display settings: the language, the high-contrast switch and the text size.
    Binding {
        target: Language
        property: "choice"
        when: root.argumentsGiven
        value: root.argumentsGiven ? AppStateProvider.state.language : ""
    }
    Binding {
        target: Theme
        property: "highContrastChosen"
        when: root.argumentsGiven
        value: root.argumentsGiven && AppStateProvider.state.highContrast
    }
    Binding {
        target: Theme
        property: "textScale"
        when: root.argumentsGiven
        value: root.argumentsGiven ? AppStateProvider.state.textScale / 100 : 1
    }
    // Ctrl+= (or Ctrl++) and Ctrl+− make the text larger and smaller, Ctrl+0 normal
    // again. (The standard zoom keys are these same ones: listed twice, none would act.)
    Shortcut {
        sequences: ["Ctrl+=", "Ctrl++"]
        onActivated: AppStateProvider.state.textScale += 10
    }
    Shortcut {
        sequence: "Ctrl+-"
        onActivated: AppStateProvider.state.textScale -= 10
    }
    Shortcut {
        sequence: "Ctrl+0"
        onActivated: AppStateProvider.state.textScale = 100
    }

    AuthGate {
        anchors.fill: parent
    }

    // Above dialogs and drawers, which live in the overlay too.
    ToastView {
        parent: T.Overlay.overlay
        anchors.fill: parent
        z: 1000
        queue: Toast.queue
    }
}
