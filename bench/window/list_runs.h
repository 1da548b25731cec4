// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

class QQmlEngine;

namespace parlo::bench {

// The window programs' runs for long lists; each prints its figures one a line ("ours MS",
// "reference MS") and returns the exit code.
// A chat of `messages` messages flicked from the newest to the oldest: the 95th percentile
// of its frame times against the same flick over a bare ListView of the same texts.
int scrollChatRun(QQmlEngine &engine, qint64 peerId, const QString &peerKey, int messages);
// The home screen with `rows` conversations to its first frame against a bare ListView of
// the same names.
int openHomeRun(QQmlEngine &engine, int rows);

} // namespace parlo::bench
