// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import QtQuick.Controls.Basic
import Parlo

// Splash while the stored settings and session are read, then sign-in or home.
// Pages opened from them (registration) stack above and outlive the switch.
Item {
    id: gate

    AuthGateState {
        id: gateState
        view: gate
        provider: AppStateProvider
    }

    // Focus scopes both: the focus a screen asks for (the user-name field) is given.
    StackView {
        id: pages
        anchors.fill: parent
        focus: true
        initialItem: Loader {
            focus: true
            sourceComponent: gateState.restoring ? splash
                             : AppStateProvider.state.signedIn ? home : signIn
        }
    }

    Component { id: splash; Splash {} }
    Component { id: signIn; LoginScreen { onRegisterRequested: pages.push(registerPage) } }
    Component { id: registerPage; RegisterScreen { onBack: pages.pop() } }
    Component { id: home; HomeScreen {} }
}
