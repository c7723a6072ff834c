#pragma once

#include "platform/registry.h"
#include "uninstaller/removal_script.h"

namespace veskar::tidyout {

// The four steps of an uninstall. Each takes its entries out of the script and answers whether
// the step succeeded; a failure never stops the entries after it.

// Deletes every kind-1 file; a ".HLP" file takes its help index files (".GID", ".FTS") with it.
// Fails if any listed file could not be deleted.
bool removeProgramFiles(RemovalScript& script);

// Empties and removes each kind-5 group under the user's programs folder (entries whose names
// begin with "." stay). Once one group fails, the rest are taken without being acted on.
bool removeProgramShortcuts(RemovalScript& script, const platform::Registry& registry);

// Removes each kind-2 folder (after dropping one trailing "\"); the result is the last removal's.
bool removeFolders(RemovalScript& script);

// Deletes the kind-3 values, then the kind-4 keys; fails if any of them could not be deleted.
bool removeRegistryEntries(RemovalScript& script, platform::Registry& registry);

} // namespace veskar::tidyout
