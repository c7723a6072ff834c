#pragma once

#include "core/body_view.h"
#include "core/packet.h"
#include "platform/ipv4.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace veskar::core {

// The body of a Request (type 5): a copy of the inner packet whose first body bytes carry the
// request. Bytes 29 to 31 and the room key keep the inner packet's values.
template <class Record> class RequestEnvelope : public BodyView<Record> {
public:
    static constexpr std::size_t requestKindOffset = 28;
    static constexpr std::size_t requestTokenOffset = 32;
    static constexpr std::size_t passwordOffset = 36;
    static constexpr std::size_t requesterNickOffset = 52;
    static constexpr std::size_t requesterWorkstationOffset = 68;
    static constexpr std::size_t extraOffset = 84;
    static constexpr std::size_t extraBytesMax = Packet::sizeBytes - extraOffset;
    static_assert(extraBytesMax == 352);

    explicit RequestEnvelope(Record& record) : BodyView<Record>(record) {}

    std::uint8_t requestKind() const { return this->reader().u8(requestKindOffset); }
    std::uint32_t requestToken() const { return this->reader().u32(requestTokenOffset); }
    std::string password() const { return this->reader().textField(passwordOffset); }
    std::string requesterNick() const { return this->reader().textField(requesterNickOffset); }
    std::string requesterWorkstation() const { return this->reader().textField(requesterWorkstationOffset); }
    // The whole extra area; its meaning depends on the kind.
    std::span<const std::uint8_t> extra() const { return this->reader().rest(extraOffset); }
};

// Builds the envelope for inner: a copy addressed to target (0 = every user of the port), typed
// Request, with the request fields written over the inner packet's body. The extra area holds
// exactly the given bytes and zeros after them, so nothing of the inner packet's tail rides along
// as if it were part of the extra data. Texts are cut to their 16-byte fields. Nothing when the
// extra data is longer than the 352 bytes the envelope has for it.
std::optional<Packet> makeRequestEnvelope(const Packet& inner, platform::Ipv4Address targetAddress,
                                          std::uint8_t targetSlot, std::uint8_t requestKind,
                                          std::uint32_t requestToken, std::string_view password,
                                          std::string_view requesterNick,
                                          std::string_view requesterWorkstation,
                                          std::span<const std::uint8_t> extra);

} // namespace veskar::core
