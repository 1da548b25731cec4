#include "platform/storage_location.h"

#include "platform/folders.h"

namespace parlo {

StorageLocation StorageLocation::userDefault()
{
    return {platform::preferencesFolder(), true};
}

} // namespace parlo
