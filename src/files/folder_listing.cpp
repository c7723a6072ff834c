#include "files/folder_listing.h"

#include "core/fragment.h"
#include "core/packet_body.h"
#include "files/local_names.h"

#include <algorithm>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace veskar::files {

namespace {

// Sizes travel as 32 bits, so a file this large or larger would wrap to a false small size in the
// cast.
constexpr std::uint64_t listedSizeLimitBytes = 0x100000000ull;
constexpr std::size_t entryFixedBytes = 8;

} // namespace

core::LargePacket buildFolderListing(const FolderListing& listing)
{
    core::LargePacket packet(core::PacketType::FolderListing, FolderListing::initialBodyBytes);
    std::size_t at = FolderListing::pathOffset;
    // Makes room at the current position for the given bytes plus one widest entry. With 10000
    // usable bytes, position 9720 and a width of 20 need 10008, so the body grows. Call it before
    // making a writer, since one made earlier may still cover the old buffer.
    auto ensure = [&](std::size_t bytes) {
        while (packet.bytes().size() - core::LargePacket::spareBytes <
               at + bytes + FolderListing::entryBytesMax) {
            packet.growBody(FolderListing::growthBytes);
        }
    };
    core::BodyWriter(packet.bytes()).u32(FolderListing::statusOffset, listing.status);
    ensure(listing.path.size() + 1);
    core::BodyWriter(packet.bytes()).writerAt(at).cString(listing.path);
    at += listing.path.size() + 1;
    if (listing.status != FolderListing::listed) {
        return packet;
    }
    // Room for the terminator is kept below the receiver's limit.
    const std::size_t limit =
        core::largePacketBodyBytesMax + core::LargePacket::bodyOffset - sizeof(std::uint32_t);
    for (const ListingEntry& entry : listing.entries) {
        const std::size_t width = entryFixedBytes + entry.name.size() + 1;
        // An empty name would make the parser reject the whole listing. A row too wide for the
        // limit is passed over without ending the loop, so a later, shorter name can still fit;
        // "a.txt" needs 8 + 5 + 1 = 14 bytes.
        if (entry.name.empty() || at + width > limit) {
            continue;
        }
        ensure(width);
        auto out = core::BodyWriter(packet.bytes()).writerAt(at);
        out.u32(entry.sizeBytes);
        out.u32(entry.attributes);
        out.cString(entry.name);
        at += width;
    }
    ensure(sizeof(std::uint32_t));
    core::BodyWriter(packet.bytes()).u32(at, FolderListing::terminator);
    return packet;
}

std::optional<FolderListing> parseFolderListing(std::span<const std::uint8_t> record)
{
    const core::BodyReader body(record);
    if (record.size() < FolderListing::pathOffset) {
        return std::nullopt;
    }
    FolderListing listing;
    listing.status = body.u32(FolderListing::statusOffset);
    auto in = body.readerAt(FolderListing::pathOffset);
    auto path = in.cString();
    if (!path) {
        return std::nullopt;
    }
    listing.path = std::move(*path);
    if (listing.status != FolderListing::listed) {
        return listing;
    }
    for (;;) {
        const std::uint32_t size = in.u32();
        if (!in.ok()) {
            return std::nullopt;
        }
        if (size == FolderListing::terminator) {
            return listing;
        }
        ListingEntry entry;
        entry.sizeBytes = size;
        entry.attributes = in.u32();
        auto name = in.cString();
        // The zero padding after a cut-off listing would read as empty entries.
        if (!in.ok() || !name || name->empty()) {
            return std::nullopt;
        }
        entry.name = std::move(*name);
        listing.entries.push_back(std::move(entry));
    }
}

std::vector<ListingEntry> listDirectory(platform::UniqueFd directory, const platform::TextEncoding& encoding)
{
    std::vector<ListingEntry> entries;
    DIR* dir = ::fdopendir(directory.get());
    if (!dir) {
        return entries;
    }
    directory.release(); // the DIR owns it now
    while (const dirent* found = ::readdir(dir)) {
        const std::string name = found->d_name;
        if (name == "." || name == "..") {
            continue;
        }
        struct stat info {};
        if (::fstatat(::dirfd(dir), found->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0) {
            continue;
        }
        ListingEntry entry;
        if (S_ISDIR(info.st_mode)) {
            entry.attributes = ListingEntry::folderAttribute;
        } else if (S_ISREG(info.st_mode) && static_cast<std::uint64_t>(info.st_size) < listedSizeLimitBytes) {
            entry.attributes = ListingEntry::archiveAttribute;
            entry.sizeBytes = static_cast<std::uint32_t>(info.st_size);
        } else {
            continue;
        }
        entry.name = toWire(encoding, name);
        entries.push_back(std::move(entry));
    }
    ::closedir(dir);
    return entries;
}

std::string normalizeListingPath(const platform::TextEncoding& encoding, std::string_view wirePath)
{
    // A peer on this system may write "/" where the wire has "\"; both separate, and the path
    // that goes back uses "\" only, so the requester can go up from it.
    auto separator = [](char c) { return c == '\\' || c == '/'; };
    std::size_t start = 0;
    while (start < wirePath.size() && separator(wirePath[start])) {
        ++start;
    }
    std::string path = encoding.toUpper(wirePath.substr(start));
    std::replace(path.begin(), path.end(), '/', '\\');
    while (!path.empty() && path.back() == '\\') {
        path.pop_back();
    }
    return path;
}

} // namespace veskar::files
