// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "screens/auth_form_state.h"

namespace parlo {

// The sign-in form: user name and password.
class LoginScreenState : public AuthFormState {
    Q_OBJECT
    QML_ELEMENT

public:
    using AuthFormState::AuthFormState;

    // The user name is trimmed, the password used exactly as typed.
    Q_INVOKABLE void signIn(const QString &username, const QString &password);
};

} // namespace parlo
