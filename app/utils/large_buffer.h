// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>

namespace parlo {

// A buffer of `size` uninitialised bytes for one large payload; where the system allows,
// it is backed by large pages, so that filling it costs far fewer page faults.
QByteArray largeBuffer(qsizetype size);

} // namespace parlo
