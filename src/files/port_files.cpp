#include "files/port_files.h"

#include "files/progress_model.h"
#include "files/remote_folder_model.h"

namespace veskar::files {

PortFiles::PortFiles() = default;

// The port is already half gone here: the windows close without touching it.
PortFiles::~PortFiles()
{
    remoteFolders.clear();
    transfers.clear();
}

} // namespace veskar::files
