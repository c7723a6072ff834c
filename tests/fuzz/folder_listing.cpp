// Folder listings come from other users in fragments; the parser must refuse anything cut short.
#include "files/folder_listing.h"

#include "core/large_packet.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // The receiver hands over the record with its spare zero bytes after the body.
    std::vector<std::uint8_t> record(data, data + size);
    record.resize(size + veskar::core::LargePacket::spareBytes, 0);
    const auto listing = veskar::files::parseFolderListing(record);
    if (listing && listing->status == veskar::files::FolderListing::listed) {
        const auto again =
            veskar::files::parseFolderListing(veskar::files::buildFolderListing(*listing).bytes());
        if (!again || again->entries != listing->entries) {
            __builtin_trap();
        }
    }
    return 0;
}
