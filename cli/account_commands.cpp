// SPDX-License-Identifier: GPL-3.0-or-later
// Account and device commands: sign-up, sign-in and out, who is signed in, this
// installation's device name, the account's devices and invite codes.

#include "chat_peer.h"
#include "commands.h"
#include "password_prompt.h"
#include "records.h"
#include "state/app_state.h"
#include "utils/errors.h"

namespace parlo::cli {

namespace {

// The positions are read unchecked, as the command's syntax asks for two. The password is asked
// for before the check, so a blank name still prompts. The password is not trimmed.
QCoro::Task<> registerAccount(CommandContext context)
{
    const QString username = context.arguments.positional.at(0).trimmed();
    const QString inviteCode = context.arguments.positional.at(1).trimmed();
    const QString password = readPassword();
    if (username.isEmpty() || password.isEmpty() || inviteCode.isEmpty())
        throw ApiException(QStringLiteral("请填写完整信息"));
    SessionData session =
        co_await context.state->authService().registerAccount(username, password, inviteCode);
    // Printed before the session is moved into the state, which empties it.
    context.out->print(accountRecord(session));
    context.state->onAuthenticated(std::move(session));
}

QCoro::Task<> login(CommandContext context)
{
    const QString username = context.arguments.positional.at(0).trimmed();
    const QString password = readPassword();
    if (username.isEmpty() || password.isEmpty())
        throw ApiException(QStringLiteral("请输入用户名和密码"));
    SessionData session = co_await context.state->authService().login(username, password);
    context.out->print(accountRecord(session));
    context.state->onAuthenticated(std::move(session));
}

QCoro::Task<> logout(CommandContext context)
{
    // With no stored session there is nothing to sign out of, and the command still succeeds.
    const bool restored = co_await context.state->restoreSession();
    if (restored)
        co_await context.state->logout();
}

QCoro::Task<> whoami(CommandContext context)
{
    // A missing device name shows a placeholder; a missing device id shows as empty text.
    const AppState &state = *context.state;
    const SessionData &session = signedInSession(state);
    nlohmann::ordered_json json;
    json["userId"] = session.userId;
    json["username"] = session.username.toStdString();
    json["deviceId"] = optionalText(state.deviceId());
    json["deviceName"] = optionalText(state.deviceName());
    json["publicKey"] = session.keyPair.publicBase64().toStdString();
    const QString text = QStringLiteral("%1 (user id %2) on %3, device %4")
                             .arg(session.username, QString::number(session.userId),
                                  state.deviceName().value_or(QStringLiteral("(no device name)")),
                                  state.deviceId().value_or(QString()));
    context.out->print({json, text});
    co_return;
}

QCoro::Task<> deviceName(CommandContext context)
{
    // Without an argument the name is only shown. With one, it is passed as given and then read
    // back, so the output shows what the state kept.
    if (!context.arguments.positional.isEmpty()) {
        std::optional<QString> name = context.arguments.positional.at(0);
        co_await context.state->setDeviceName(std::move(name));
    }
    context.out->print(deviceNameRecord(context.state->deviceName()));
}

QCoro::Task<> devices(CommandContext context)
{
    // Each device is printed as received. The text line shows "-" for a field that is missing or
    // not a string.
    const nlohmann::json devices = co_await context.state->getDevices();
    for (const nlohmann::json &device : devices) {
        const auto text = [&](const char *key) {
            const auto found = device.find(key);
            return found != device.end() && found->is_string()
                       ? QString::fromStdString(found->get<std::string>())
                       : QStringLiteral("-");
        };
        context.out->print(
            {nlohmann::ordered_json(device),
             QStringLiteral("%1  %2  %3").arg(text("deviceId"), text("deviceName"), text("platform"))});
    }
}

QCoro::Task<> inviteCodes(CommandContext context)
{
    // Each code is its own record; no codes print nothing.
    const QStringList codes = co_await context.state->claimInviteCode();
    for (const QString &code : codes) {
        nlohmann::ordered_json json;
        json["code"] = code.toStdString();
        context.out->print({json, code});
    }
}

} // namespace

// Each entry gives the name, the positional arguments and options, a summary, the help text, two
// flags and the handler.
QList<Command> accountCommands()
{
    return {
        {"register",
         {{"USERNAME", "INVITE_CODE"}, {}},
         "Create an account with an invite code and sign in.",
         "Reads the password from the first line of standard input (asked for without echo on a "
         "terminal). The password never leaves this computer: the server gets a hash derived from it. "
         "Prints {\"userId\",\"username\"}; the session is kept in the profile.",
         false,
         false,
         &registerAccount},
        {"login",
         {{"USERNAME"}, {}},
         "Sign in and keep the session in the profile.",
         "Reads the password from the first line of standard input (asked for without echo on a "
         "terminal). Prints {\"userId\",\"username\"}.",
         false,
         false,
         &login},
        {"logout",
         {{}, {}},
         "Sign out: forget the stored session.",
         "Succeeds also when no one is signed in.",
         false,
         false,
         &logout},
        {"whoami",
         {{}, {}},
         "Show the signed-in account and this device.",
         "Prints {\"userId\",\"username\",\"deviceId\",\"deviceName\",\"publicKey\"}; fails with "
         "\"未登录\" when no one is signed in.",
         true,
         false,
         &whoami},
        {"device-name",
         {{"[NAME]"}, {}},
         "Show or set the name other devices of the account see for this one.",
         "With NAME, sets it (trimmed; an empty name removes it, and the default name comes back at "
         "the next run). Prints {\"deviceName\": name or null}.",
         false,
         false,
         &deviceName},
        {"devices",
         {{}, {}},
         "List the account's other devices.",
         "Prints each device record as the server sent it: {\"deviceId\",\"deviceName\",\"platform\"}.",
         true,
         false,
         &devices},
        {"invite-codes",
         {{}, {}},
         "Claim invite codes for others.",
         "Prints one {\"code\"} per invite code.",
         true,
         false,
         &inviteCodes},
    };
}

} // namespace parlo::cli
