#pragma once

#include "core/packet.h"
#include "core/user_id.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace veskar::files {

// The most data bytes one FileSend carries.
constexpr std::size_t fileChunkBytesMax = 384;
// A FileGet offset that means "the transfer is stopped"; it stops either side.
constexpr std::uint32_t stopOffset = 0xFFFFFFFFu;

// FileGet (type 11): the receiver asks for the bytes from an offset. The stop notice has the same
// layout in either direction: the stopping side's handle first, the peer's second.
struct FileGetFields {
    static constexpr std::size_t receiverHandleOffset = 28;
    static constexpr std::size_t senderHandleOffset = 32;
    static constexpr std::size_t offsetOffset = 36;

    std::uint32_t receiverHandle = 0; // the asking side's own handle
    std::uint32_t senderHandle = 0;   // the handle of the transfer addressed
    std::uint32_t offset = 0;
};

// FileSend (type 12): the sender answers with one block.
struct FileSendFields {
    static constexpr std::size_t senderHandleOffset = 28;
    static constexpr std::size_t receiverHandleOffset = 32;
    static constexpr std::size_t offsetOffset = 36;
    static constexpr std::size_t lengthOffset = 40;
    static constexpr std::size_t dataOffset = 44;
    static_assert(dataOffset + fileChunkBytesMax <= core::Packet::sizeBytes);

    std::uint32_t senderHandle = 0;
    std::uint32_t receiverHandle = 0; // the handle of the transfer addressed
    std::uint32_t offset = 0;
    std::span<const std::uint8_t> data; // points into the packet it was read from
};

// Both types name the addressed transfer at the same place.
constexpr std::size_t addressedHandleOffset = 32;
std::uint32_t addressedHandle(const core::Packet& packet);

core::Packet makeFileGet(const core::UserId& target, const FileGetFields& fields);
FileGetFields readFileGet(const core::Packet& packet);

core::Packet makeFileSend(const core::UserId& target, std::uint32_t senderHandle,
                          std::uint32_t receiverHandle, std::uint32_t offset,
                          std::span<const std::uint8_t> data);
// Nothing when the length field claims more than a FileSend can carry.
std::optional<FileSendFields> readFileSend(const core::Packet& packet);

} // namespace veskar::files
