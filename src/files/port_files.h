#pragma once

#include "core/port.h"
#include "core/serial.h"

#include <memory>
#include <set>
#include <vector>

namespace veskar::files {

class ProgressModel;
class RemoteFolderModel;

// What a port keeps for file services: the progress windows of its transfers (each window owns
// its transfer), its remote-folder windows, and the users this instance has asked for a listing.
// When the port goes, its windows go with it; a reception interrupted that way keeps its partial
// file for a later resume.
struct PortFiles : core::PortExtension {
    PortFiles();
    ~PortFiles();
    PortFiles(const PortFiles&) = delete;
    PortFiles& operator=(const PortFiles&) = delete;

    std::vector<std::unique_ptr<ProgressModel>> transfers;
    std::vector<std::unique_ptr<RemoteFolderModel>> remoteFolders;
    // By user serial: a listing is taken only from a user it was asked of.
    std::set<core::Serial> listingsAsked;
};

// This port's files state.
inline PortFiles& portFiles(const core::Port& port)
{
    return port.extension<PortFiles>(core::PortExtensionKind::Files);
}

} // namespace veskar::files
