#pragma once

#include "state/app_state.h"

#include <QObject>
#include <QtQml/qqml.h>
#include <functional>
#include <memory>

namespace parlo {

// Makes the one AppState reachable from every screen. It is created on the
// first lookup and lives as long as the engine.
class AppStateProvider : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(parlo::AppState *state READ state CONSTANT)

public:
    using Factory = std::function<std::unique_ptr<AppState>()>;

    using QObject::QObject;

    AppState *state();

    // Tests and the screenshot program build their own AppState (own server, own folders).
    static void setFactory(Factory factory);

private:
    std::unique_ptr<AppState> _state;
};

// AppState lives in the core library, which knows nothing of QML.
struct AppStateForeign {
    Q_GADGET
    QML_FOREIGN(parlo::AppState)
    QML_NAMED_ELEMENT(AppState)
    QML_UNCREATABLE("AppState is reached through AppStateProvider.state")
};

} // namespace parlo
