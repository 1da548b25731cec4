// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <optional>

namespace parlo {

// AES-256-GCM with a random nonce; the sealed form is nonce, ciphertext, tag.
QByteArray gcmSeal(const QByteArray &key, const QByteArray &plain);
// Nothing when the bytes were not sealed under this key.
std::optional<QByteArray> gcmOpen(const QByteArray &key, const QByteArray &sealed);

} // namespace parlo
