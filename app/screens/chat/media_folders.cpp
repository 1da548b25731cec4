// SPDX-License-Identifier: GPL-3.0-or-later
#include "screens/chat/media_folders.h"

#include "platform/folders.h"

namespace parlo {

MediaFolders MediaFolders::system()
{
    // Download folder first and documents second, in the order the struct declares them.
    return {platform::downloadFolder(), platform::documentsFolder()};
}

} // namespace parlo
