// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "screens/auth_form_state.h"

namespace parlo {

// The registration form: user name, password and invite code.
class RegisterScreenState : public AuthFormState {
    Q_OBJECT
    QML_ELEMENT

public:
    using AuthFormState::AuthFormState;

    // User name and invite code are trimmed, the password used exactly as typed.
    Q_INVOKABLE void submit(const QString &username, const QString &password, const QString &inviteCode);

signals:
    // The account exists and its session has started.
    void registered(const QString &notice);

private:
    void _succeeded() override;
};

} // namespace parlo
