#pragma once

#include "core/body_view.h"
#include "core/packet.h"

#include <cstddef>
#include <cstdint>
#include <span>

namespace veskar::core {

inline constexpr std::size_t fragmentChunkBytesMax = 377;
// The largest large-packet body accepted from a peer. Folder listings are the longest legitimate
// ones (a few hundred bytes per entry at worst, usually tens); a megabyte holds thousands of entries
// while keeping what one peer can make a receiver allocate small.
inline constexpr std::uint32_t largePacketBodyBytesMax = 1024u * 1024u;

// Why a received fragment cannot be used.
enum class FragmentCheck : std::uint8_t {
    Ok,
    NotAFragment,
    EmptyChunk,
    ChunkTooLong,  // over fragmentChunkBytesMax
    ChunkPastEnd,  // offset + length beyond the total length
    TotalTooLarge, // over largePacketBodyBytesMax
};

// The body of a Fragment (type 160): one chunk of a large packet. The header is the large packet's
// with the type set to 160; the large packet's own type travels as innerType.
template <class Record> class Fragment : public BodyView<Record> {
public:
    static constexpr std::size_t innerTypeOffset = 28;
    static constexpr std::size_t messageIdOffset = 32;
    static constexpr std::size_t checksumOffset = 36;
    static constexpr std::size_t totalLengthOffset = 44;
    static constexpr std::size_t chunkOffsetOffset = 48;
    static constexpr std::size_t chunkLengthOffset = 52;
    static constexpr std::size_t chunkDataOffset = 54;
    static_assert(chunkDataOffset + fragmentChunkBytesMax <= Packet::sizeBytes);

    explicit Fragment(Record& record) : BodyView<Record>(record) {}

    std::uint8_t innerType() const { return this->reader().u8(innerTypeOffset); }
    std::uint32_t messageId() const { return this->reader().u32(messageIdOffset); }
    std::uint32_t checksum() const { return this->reader().u32(checksumOffset); }
    std::uint32_t totalLength() const { return this->reader().u32(totalLengthOffset); }
    std::uint32_t chunkOffset() const { return this->reader().u32(chunkOffsetOffset); }
    std::uint16_t chunkLength() const { return this->reader().u16(chunkLengthOffset); }
    // The chunk's bytes, never more than fragmentChunkBytesMax whatever chunkLength claims.
    std::span<const std::uint8_t> chunk() const
    {
        const std::size_t length = chunkLength();
        return this->reader().bytes(chunkDataOffset,
                                    length < fragmentChunkBytesMax ? length : fragmentChunkBytesMax);
    }

    void setInnerType(std::uint8_t value) requires BodyView<Record>::mutableRecord
    {
        this->writer().u8(innerTypeOffset, value);
    }
    void setMessageId(std::uint32_t value) requires BodyView<Record>::mutableRecord
    {
        this->writer().u32(messageIdOffset, value);
    }
    void setChecksum(std::uint32_t value) requires BodyView<Record>::mutableRecord
    {
        this->writer().u32(checksumOffset, value);
    }
    void setTotalLength(std::uint32_t value) requires BodyView<Record>::mutableRecord
    {
        this->writer().u32(totalLengthOffset, value);
    }
    // Stores offset, length and data, clearing the chunk area first so that no byte of a longer
    // earlier chunk stays behind. Data longer than a chunk is refused.
    bool setChunk(std::uint32_t offset,
                  std::span<const std::uint8_t> data) requires BodyView<Record>::mutableRecord
    {
        if (data.size() > fragmentChunkBytesMax) {
            return false;
        }
        auto body = this->writer();
        body.clear(chunkDataOffset, fragmentChunkBytesMax);
        body.u32(chunkOffsetOffset, offset);
        body.u16(chunkLengthOffset, static_cast<std::uint16_t>(data.size()));
        return body.bytes(chunkDataOffset, data);
    }
};

// Validation of a received fragment's type and lengths, before anything is allocated or copied.
FragmentCheck checkFragment(const Packet& packet, std::uint32_t totalBytesMax = largePacketBodyBytesMax);

} // namespace veskar::core
