import QtQuick
import Parlo

// Splash while the stored settings and session are read, then sign-in or home.
Item {
    id: gate

    AuthGateState {
        id: gateState
        view: gate
        provider: AppStateProvider
    }

    Loader {
        anchors.fill: parent
        sourceComponent: gateState.restoring ? splash
                         : AppStateProvider.state.signedIn ? homePlaceholder : signInPlaceholder
    }

    Component { id: splash; Splash {} }
    Component { id: signInPlaceholder; GatePlaceholder { objectName: "signInPlaceholder"; title: "登录" } }
    Component { id: homePlaceholder; GatePlaceholder { objectName: "homePlaceholder"; title: "Parlo" } }
}
