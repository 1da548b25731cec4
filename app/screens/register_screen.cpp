// SPDX-License-Identifier: GPL-3.0-or-later
#include "screens/register_screen.h"

#include "state/app_state.h"

#include <QCoreApplication>

namespace parlo {

void RegisterScreenState::submit(const QString &username, const QString &password, const QString &inviteCode)
{
    const QString name = username.trimmed();
    const QString code = inviteCode.trimmed();
    // The name and invite code are checked after trimming, but the password only for emptiness, so
    // a password of spaces passes; when `_begin` returns false nothing is sent.
    if (!_begin(!name.isEmpty() && !password.isEmpty() && !code.isEmpty(),
                QCoreApplication::translate("RegisterScreen", "请填写完整信息")))
        return;
    _run(appState()->authService().registerAccount(name, password, code));
}

void RegisterScreenState::_succeeded()
{
    // The notice text is translated under the "RegisterScreen" context, the same one `submit` uses
    // for its message.
    emit registered(QCoreApplication::translate("RegisterScreen", "注册成功，已自动登录"));
}

} // namespace parlo
