// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

class QQmlEngine;

namespace parlo::bench {

// The window programs' runs for sending a file and opening a chat of pictures; each
// prints its figures one a line ("ours MS", "reference MS", …) and returns the exit code.
int sendFileRun(QQmlEngine &engine, qint64 peerId, const QString &peerKey, const QString &path);
int openPicturesRun(QQmlEngine &engine, qint64 peerId, const QString &peerKey);

} // namespace parlo::bench
