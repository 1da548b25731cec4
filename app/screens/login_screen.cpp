// SPDX-License-Identifier: GPL-3.0-or-later
#include "screens/login_screen.h"

#include "state/app_state.h"

#include <QCoreApplication>

namespace parlo {

// Signs in with the trimmed user name and the password as typed. If _begin refuses the emptiness
// check and its prompt, the login never runs.
void LoginScreenState::signIn(const QString &username, const QString &password)
{
    const QString name = username.trimmed();
    if (!_begin(!name.isEmpty() && !password.isEmpty(),
                QCoreApplication::translate("LoginScreen", "请输入用户名和密码")))
        return;
    _run(appState()->authService().login(name, password));
}

} // namespace parlo
