// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

namespace parlo {

// The system folders a chat view saves into and looks in; either may be empty
// when the system has none. Tests point them at folders of their own.
struct MediaFolders {
    QString download;
    QString documents;

    static MediaFolders system();
};

} // namespace parlo
