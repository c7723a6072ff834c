#include "core/fragment.h"

namespace veskar::core {

FragmentCheck checkFragment(const Packet& packet, std::uint32_t totalBytesMax)
{
    if (packet.type() != PacketType::Fragment) {
        return FragmentCheck::NotAFragment;
    }
    const Fragment fragment(packet);
    const std::uint64_t length = fragment.chunkLength();
    if (length == 0) {
        return FragmentCheck::EmptyChunk;
    }
    if (length > fragmentChunkBytesMax) {
        return FragmentCheck::ChunkTooLong;
    }
    if (fragment.totalLength() > totalBytesMax) {
        return FragmentCheck::TotalTooLarge;
    }
    // 64-bit sum: a 32-bit offset near its top must not wrap around into range.
    if (static_cast<std::uint64_t>(fragment.chunkOffset()) + length > fragment.totalLength()) {
        return FragmentCheck::ChunkPastEnd;
    }
    return FragmentCheck::Ok;
}

} // namespace veskar::core
