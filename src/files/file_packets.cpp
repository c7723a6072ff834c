/*
 * Builds and reads FileGet and FileSend bodies at fixed offsets. Each make function sets the
 * target and then the fields, and its read function takes them back from the same places. The
 * sending side's own handle goes first in both types, which lets addressedHandle find the other
 * one before the type is considered.
 */
#include "files/file_packets.h"

#include "core/packet_body.h"

namespace veskar::files {

std::uint32_t addressedHandle(const core::Packet& packet)
{
    return core::BodyReader(packet).u32(addressedHandleOffset);
}

core::Packet makeFileGet(const core::UserId& target, const FileGetFields& fields)
{
    core::Packet packet(core::PacketType::FileGet);
    packet.setTarget(target.address, target.slot);
    core::BodyWriter body(packet);
    body.u32(FileGetFields::receiverHandleOffset, fields.receiverHandle);
    body.u32(FileGetFields::senderHandleOffset, fields.senderHandle);
    body.u32(FileGetFields::offsetOffset, fields.offset);
    return packet;
}

FileGetFields readFileGet(const core::Packet& packet)
{
    const core::BodyReader body(packet);
    return FileGetFields{body.u32(FileGetFields::receiverHandleOffset),
                         body.u32(FileGetFields::senderHandleOffset), body.u32(FileGetFields::offsetOffset)};
}

core::Packet makeFileSend(const core::UserId& target, std::uint32_t senderHandle,
                          std::uint32_t receiverHandle, std::uint32_t offset,
                          std::span<const std::uint8_t> data)
{
    core::Packet packet(core::PacketType::FileSend);
    packet.setTarget(target.address, target.slot);
    core::BodyWriter body(packet);
    body.u32(FileSendFields::senderHandleOffset, senderHandle);
    body.u32(FileSendFields::receiverHandleOffset, receiverHandle);
    body.u32(FileSendFields::offsetOffset, offset);
    // Data past 384 bytes is left out, not split: 1000 bytes offered go out as 384, and the length
    // field says 384.
    const auto count = data.size() < fileChunkBytesMax ? data.size() : fileChunkBytesMax;
    body.u32(FileSendFields::lengthOffset, static_cast<std::uint32_t>(count));
    body.bytes(FileSendFields::dataOffset, data.first(count));
    return packet;
}

std::optional<FileSendFields> readFileSend(const core::Packet& packet)
{
    const core::BodyReader body(packet);
    const std::uint32_t length = body.u32(FileSendFields::lengthOffset);
    // The length comes from the peer and sizes the span below, so it is checked first: 384 passes,
    // 385 does not. The largest block ends at 44 + 384 = 428.
    if (length > fileChunkBytesMax) {
        return std::nullopt;
    }
    return FileSendFields{
        body.u32(FileSendFields::senderHandleOffset), body.u32(FileSendFields::receiverHandleOffset),
        body.u32(FileSendFields::offsetOffset), body.bytes(FileSendFields::dataOffset, length)};
}

} // namespace veskar::files
