#pragma once

#include "core/large_packet.h"
#include "platform/guest_path.h"
#include "platform/text_encoding.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace veskar::files {

// One row of a folder listing. The name is a wire text.
struct ListingEntry {
    static constexpr std::uint32_t folderAttribute = 0x10;
    static constexpr std::uint32_t archiveAttribute = 0x20;

    std::uint32_t sizeBytes = 0;
    std::uint32_t attributes = 0;
    std::string name;

    bool isFolder() const { return (attributes & folderAttribute) != 0; }
    bool operator==(const ListingEntry&) const = default;
};

// A FolderListing (large packet type 34): status, the folder as the owner understood it, and the
// entries in the order the owner's file system gave them.
struct FolderListing {
    static constexpr std::size_t statusOffset = 28;
    static constexpr std::size_t pathOffset = 32;
    static constexpr std::uint32_t listed = 0;
    static constexpr std::uint32_t notListed = 0xFFFFFFFFu;
    static constexpr std::uint32_t terminator = 0xFFFFFFFFu;
    // The body starts this large and grows by as much whenever less than the widest entry is left.
    static constexpr std::size_t initialBodyBytes = 10000;
    static constexpr std::size_t growthBytes = 10000;
    static constexpr std::size_t entryBytesMax = 268;

    std::uint32_t status = listed;
    std::string path;
    std::vector<ListingEntry> entries;

    bool operator==(const FolderListing&) const = default;
};

// The large packet for a listing. Entries stop where the receiver's limit for a large packet would
// be passed; the terminator always follows.
core::LargePacket buildFolderListing(const FolderListing& listing);
// Reads a reassembled listing (record bytes from offset 0). Nothing when it is cut short: no
// terminator, an entry without its name's NUL, or a path without its NUL.
std::optional<FolderListing> parseFolderListing(std::span<const std::uint8_t> record);

// The folder's entries in file-system order, "." and "..", files of 4 GB or more and anything that
// is neither a file nor a folder left out; names converted to the network's wire text.
std::vector<ListingEntry> listDirectory(platform::UniqueFd directory, const platform::TextEncoding& encoding);

// The path of a FolderList as the owner understands it: leading separators ("\" or "/") skipped,
// upper case, "/" written as "\", trailing separators removed.
std::string normalizeListingPath(const platform::TextEncoding& encoding, std::string_view wirePath);

} // namespace veskar::files
