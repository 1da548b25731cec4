// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QtGlobal>

namespace parlo::test {

// tests/data of the checkout, set by CTest.
inline QString dataDir()
{
    return qEnvironmentVariable("PARLO_TEST_DATA");
}

// The folder with the built programs (parlo-server, parlo-cli, parlo_app and data/).
inline QString binDir()
{
    return qEnvironmentVariable("PARLO_BIN_DIR");
}

} // namespace parlo::test
