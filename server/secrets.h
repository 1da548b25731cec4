// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>

namespace parlo::secrets {

QByteArray randomBytes(int count);
QByteArray sha256(const QByteArray &data);
QByteArray hmacSha256(const QByteArray &key, const QByteArray &data);
// Compares without leaking where the inputs differ; unequal lengths are unequal.
bool equalConstantTime(const QByteArray &a, const QByteArray &b);

} // namespace parlo::secrets
